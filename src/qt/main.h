#pragma once

// The Qt window, TForm1: its controls and its handlers.

#include <filesystem>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "form_handlers.h"
#include "qt_seams.h"
#include "seams.h"
#include "session.h"

class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TSpinField;

// The program's window: the two correction fields, the open button and the
// log, drawn with Qt. What the window does is the session's
// (kld2kml::form::Session); the window hands it its events and shows what it
// is told.
class TForm1 final : public QWidget, private kld2kml::form::View, private kld2kml::form::FormHandlers {
    Q_OBJECT
public:
    // What the window is given: its dialogs and message boxes, where the
    // saved corrections live, and the language of its own texts.
    struct Seams {
        FileDialog& openDialog;
        FileDialog& saveDialog;
        MessageBoxes& messages;
        std::filesystem::path settingsFile;
        kld2kml::form::UiLanguage language;
        // What opens the map pages a run writes in the desktop's browser.
        kld2kml::DocumentOpener& pages;
    };

    static constexpr int kClientWidth = 287;
    static constexpr int kClientHeight = 163;

    explicit TForm1(Seams seams, QWidget* parent = nullptr);

    // Files given to the program: converted in turn, as if each had been
    // dropped, from the event loop once the window is shown (or is already).
    void convertWhenShown(std::vector<std::filesystem::path> files);

public slots:
    // The desktop session is ending: the window closes at once, without
    // FormClose's save and credits.
    void EndSession();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The window's context menu: the datum menu, filled from the session as it opens.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The event handlers, each handing its event to the session.
    using kld2kml::form::FormHandlers::Button1Click;
    using kld2kml::form::FormHandlers::FormClose;
    using kld2kml::form::FormHandlers::FormCreate;

    // The constructor's steps.
    void setUpForm();
    void setUpLabels();
    void setUpControls();
    void setUpLog();
    void setUpFocus();
    void followEndOfSession();

    void fillDatumMenu();
    void convertGiven();
    void takeDecimalSeparator();
    void keepClientSize();
    static std::vector<std::filesystem::path> droppedFiles(const QDropEvent& event);
    TSpinField* field(kld2kml::form::Field field) const;

    // kld2kml::form::View
    const std::string& fieldText(kld2kml::form::Field field) override;
    void setFieldText(kld2kml::form::Field field, std::string_view text) override;
    void clearLog() override;
    void appendLog(std::string_view line) override;
    void beep() override;

    FileDialog& od;
    FileDialog& sd;
    TFormSeams seams_;
    kld2kml::form::Session session_;

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    TSpinField* s1;
    TSpinField* s2;
    QPushButton* Button1;
    QPlainTextEdit* mm;
    // The datum menu (objectName "datumMenu"), shown as the window's context menu.
    QMenu* datumMenu_;

    // The files given to the program, until the window is shown.
    std::vector<std::filesystem::path> givenFiles_;

    // The field texts as last read, in Qt's form and in UTF-8.
    QString shownTexts_[2];
    std::string fieldTexts_[2];
};
