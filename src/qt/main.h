#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include <QString>
#include <QWidget>

#include "conversion_run.h"
#include "coordinate.h"
#include "point_table.h"
#include "seams.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TSpinField;

// A file dialog as the window keeps it: its filter and the last chosen name,
// which it offers again the next time.
class TFileDialog {
public:
    TFileDialog(FileDialog& dialog, QString filter) : dialog_(dialog), filter_(std::move(filter)) {}
    // Shows the dialog offering the last chosen name; true when the user
    // chose one, which fileName() then gives.
    bool Execute(QWidget* owner);
    const QString& filter() const { return filter_; }
    const QString& fileName() const { return fileName_; }
    void setFileName(QString name) { fileName_ = std::move(name); }

private:
    FileDialog& dialog_;
    QString filter_;
    QString fileName_;
};

// The program's window: the two correction fields, the open button and the
// log. It loads the saved corrections when created, converts a track file when
// the open button is pressed or a .cld file is dropped on it, and saves the
// corrections when closed. Every failure raised while it handles an event is
// shown in an error box, after which it waits for input again.
class TForm1 final : public QWidget, private kld2kml::RunHost {
    Q_OBJECT
public:
    // What the window is given: its dialogs and message boxes, and where the
    // saved corrections live.
    struct Seams {
        FileDialog& openDialog;
        FileDialog& saveDialog;
        MessageBoxes& messages;
        std::filesystem::path settingsFile;
    };

    static constexpr int kClientWidth = 287;
    static constexpr int kClientHeight = 163;

    explicit TForm1(Seams seams, QWidget* parent = nullptr);

    // The caption of the window's message boxes: the executable's file name up
    // to its first ".", every letter after the first in lower case.
    static QString applicationTitle(const QString& executablePath);
    // An error box's text: the message, with "." added when its last
    // character sorts after ".".
    static QString errorText(std::string_view message);
    // The four lines of the credits box.
    static QString creditsText();

public slots:
    // The desktop session is ending: the program ends at once, without
    // FormClose, so nothing is saved and no credits box holds up the logout.
    void EndSession();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The event handlers, each run through handleEvent.
    void FormCreate();
    void Button1Click();
    void FormClose();

    void LoadSettings();
    void SaveSettings();
    void ShowCredits();

    // The window's default failure handling, the one place where failures
    // are caught: runs `handler`, shows any failure in an error box, and
    // tells whether the handler ran to its end.
    bool handleEvent(void (TForm1::*handler)());

    void takeDecimalSeparator();
    void keepClientSize();
    static std::optional<QString> droppedTrackFile(const QDropEvent& event);

    // kld2kml::RunHost
    std::optional<std::filesystem::path> chooseTrackFile() override;
    std::optional<std::filesystem::path> chooseDocumentName(std::size_t track) override;
    void clearLog() override;
    void appendLog(std::string_view line) override;
    const kld2kml::Corrections& corrections() override;
    char decimalSeparator() override;

    MessageBoxes& messages_;
    const std::filesystem::path settingsFile_;
    const QString title_;

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    TSpinField* s1;
    TSpinField* s2;
    QPushButton* Button1;
    QPlainTextEdit* mm;

    kld2kml::PointTable st;
    TFileDialog od;
    TFileDialog sd;

    char decimalSeparator_ = '.';
    QString correctionTexts_[2];
    kld2kml::Corrections corrections_;
    std::optional<std::filesystem::path> droppedFile_;
    bool running_ = false;
    bool sessionEnding_ = false;
};
