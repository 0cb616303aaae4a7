#pragma once

// The Qt window's seams: its dialogs and message boxes, handed to it at construction.

#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

// The window's dialogs and message boxes sit behind these seams, handed to it
// at construction: the program passes the Qt ones (qt_seams.h), the tests
// scripted ones that answer without a display.

// A modal file dialog.
class FileDialog {
public:
    // What the user chose: the full path, and the name filter chosen with it.
    struct Choice {
        QString file;
        int filter;  // its index among the filters shown
    };
    virtual ~FileDialog() = default;
    // Shows the dialog over `owner` with the name filters `filters` (e.g.
    // "KLD files (*.cld)"), the one at `offeredFilter` chosen, offering
    // `offered` as the file name. Gives the chosen full path and filter, or
    // nullopt when the user cancels.
    virtual std::optional<Choice> execute(QWidget* owner, const QStringList& filters, int offeredFilter,
                                          const QString& offered) = 0;
};

// The modal message boxes.
class MessageBoxes {
public:
    enum class Kind {
        Error,    // stop icon, one OK, over the window
        Credits,  // no icon, one OK, centred on the screen
    };
    virtual ~MessageBoxes() = default;
    virtual void show(QWidget* owner, Kind kind, const QString& caption, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool ask(QWidget* owner, const QString& caption, const QString& text) = 0;
};
