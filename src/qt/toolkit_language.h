#pragma once

// The user's language as Qt finds it: the language of the window's own texts, and Qt's own words in it.

#include <QTranslator>

#include "window_texts.h"

// The language of the window's own texts from the user's interface
// languages as Qt reads them from the system (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG on Linux): the first one decides.
kld2kml::form::UiLanguage userUiLanguage();

// Loads Qt's own translation for the user's languages (qtbase_*.qm from Qt's
// translations folder, Debian's qt6-translations-l10n) into `translator` and
// installs it in the application, so that the file dialogs and the message
// boxes' buttons speak the desktop's language. False when there is none for
// it: Qt's words stay English.
bool installToolkitTranslation(QTranslator& translator);
