#include "toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>

kld2kml::form::UiLanguage userUiLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    return kld2kml::form::uiLanguageOf(languages.isEmpty() ? std::string() : languages.front().toStdString());
}

bool installToolkitTranslation(QTranslator& translator)
{
    // The first of the user's languages that Qt has words for ("zh-CN" finds
    // qtbase_zh_CN.qm, "de-AT" qtbase_de.qm).
    if (!translator.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}
