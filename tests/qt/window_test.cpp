// The Qt window driven as the user drives it, with its dialogs and message
// boxes answered through its seams: its widgets, and that its events reach the
// session. What the session makes of them is tested in tests/form.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "failure.h"
#include "main.h"
#include "qt_seams.h"
#include "spin_field.h"
#include "track_file_builder.h"
#include "window_cleaning.h"
#include "window_texts.h"

namespace fs = std::filesystem;

namespace {

// A file dialog that gives the scripted answers in turn (nullopt: cancel),
// each with the filter scripted for it (none left: the filter offered), and
// keeps what it was offered.
class ScriptedDialog final : public FileDialog {
public:
    // Notes the offered filter's text, the whole list, its index and the offered name before
    // answering, so a test can read every showing afterwards. The answer and the filter come from
    // two queues taken apart: a scripted cancel still uses up a scripted filter, and shown.value
    // gives an empty text for an index outside the list.
    std::optional<Choice> execute(QWidget* owner, const QStringList& shown, int offeredFilter,
                                  const QString& offered) override
    {
        filters.push_back(shown.value(offeredFilter));
        filterLists.push_back(shown);
        offeredFilters.push_back(offeredFilter);
        this->offered.push_back(offered);
        // A dialog with no owner also counts as shown over a hidden window.
        if (!owner || !owner->isVisible()) ++overHiddenWindow;
        std::optional<QString> answer;
        // An empty queue is a cancel, counted so that a test can tell a dialog it gave no answer
        // for.
        if (answers.empty()) {
            ++unscripted;
        } else {
            // The answer is moved out of the front entry before that entry is dropped.
            answer.swap(answers.front());
            answers.pop_front();
        }
        int filter = offeredFilter;
        if (!chosenFilters.empty()) {
            filter = chosenFilters.front();
            chosenFilters.pop_front();
        }
        if (!answer) return std::nullopt;
        return Choice{*answer, filter};
    }

    // An entry of nullopt cancels the dialog it answers.
    std::deque<std::optional<QString>> answers;
    // Indices into the list the dialog shows; each is returned as the chosen type, in place of the
    // one offered.
    std::deque<int> chosenFilters;
    QStringList filters;  // the filter offered, each time shown
    QList<QStringList> filterLists;
    QList<int> offeredFilters;
    QStringList offered;
    int overHiddenWindow = 0;  // shown while its window was not
    int unscripted = 0;
};

// Message boxes noted, none shown: every box is kept with its kind, caption and text, and every
// question as "caption|text".
class RecordedMessages final : public MessageBoxes {
public:
    struct Box {
        Kind kind;
        QString caption;
        QString text;
    };
    void show(QWidget*, Kind kind, const QString& caption, const QString& text) override
    {
        shown.push_back({kind, caption, text});
    }
    bool ask(QWidget*, const QString& caption, const QString& text) override
    {
        questions.push_back(caption + u'|' + text);
        // Questions past the scripted answers get false, as a No would.
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Box> shown;
    std::deque<bool> answers;
    QStringList questions;
};

// The map pages the window opens, noted, none opened.
class NotedPages final : public kld2kml::DocumentOpener {
public:
    // Reports every page as opened, so the window goes on as after a successful open.
    bool open(const fs::path& file) override
    {
        opened.push_back(file);
        return true;
    }
    std::vector<fs::path> opened;
};

using kld2kml::test::kFirstPoint;
using kld2kml::test::kFirstPointLine;
using kld2kml::test::kZeroPointLine;
using Point = kld2kml::test::TrackFileBuilder::RawPoint;

// A track file with one slot per entry of `tracks`.
void writeTrackFile(const fs::path& file, const std::vector<std::vector<Point>>& tracks)
{
    // The count is the file's number of tracks; slots are added in the order of `tracks`.
    kld2kml::test::TrackFileBuilder builder(static_cast<std::int32_t>(tracks.size()));
    for (const auto& points : tracks) builder.slot(points);
    // QVERIFY here marks the test failed and returns from this helper alone; the calling test runs
    // on.
    QVERIFY(builder.writeTo(file));
}

std::string contents(const fs::path& file)
{
    // Reads the file's bytes unchanged; a file that cannot be opened gives an empty string, in
    // which the tests' searches then find nothing.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window with scripted seams and its settings in a folder of its own.
struct Window {
    // A temporary folder, removed with all of a test's files when the Window ends.
    QTemporaryDir folder;
    ScriptedDialog open;
    ScriptedDialog save;
    RecordedMessages messages;
    NotedPages pages;
    // Declared last, so it is destroyed first, before the seams given to it and the folder its
    // settings lie in. As a pointer, create can replace it with a fresh window over the same
    // settings.
    std::unique_ptr<TForm1> form;

    fs::path path(const char* name) const { return fs::path(folder.path().toStdString()) / name; }
    QString text(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    // Where the window keeps its settings: config.ini in the folder "program".
    fs::path settings() const { return path("program") / "config.ini"; }

    // Makes the folder "program" but no settings file, so a window starts with no saved settings
    // unless a test writes config.ini first.
    Window() { fs::create_directories(settings().parent_path()); }
    void create()
    {
        // Each call makes a new window, the old one destroyed as the pointer takes the new one; it
        // starts from the settings as they are on disk then, with English for the window's own
        // texts.
        form = std::make_unique<TForm1>(
            TForm1::Seams{open, save, messages, settings(), kld2kml::form::UiLanguage::english, pages});
    }
    // Makes every write of the settings file fail, for root too.
    void blockSettings(bool folderAsFile)
    {
        // Either way the path is an entry of the wrong kind rather than one without permission:
        // with a file where the folder should be, config.ini cannot be created; with a folder
        // named config.ini, it cannot be opened for writing.
        if (folderAsFile) {
            fs::remove_all(settings().parent_path());
            std::ofstream(settings().parent_path()) << "a file where the folder must be";
        } else {
            fs::remove_all(settings());
            fs::create_directories(settings());
        }
    }
    // Returns whether the window was exposed before QTest's wait ran out.
    bool show()
    {
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
    // Shown and given the keyboard, for the tests of focus.
    bool showActive()
    {
        form->show();
        return QTest::qWaitForWindowActive(form.get());
    }

    TSpinField* field(const char* name) const { return form->findChild<TSpinField*>(QString::fromLatin1(name)); }
    QPushButton* button() const { return form->findChild<QPushButton*>(QStringLiteral("Button1")); }
    QPlainTextEdit* log() const { return form->findChild<QPlainTextEdit*>(QStringLiteral("mm")); }
    // Empty lines are dropped, so the newline after the last line adds no entry.
    QStringList logLines() const { return log()->toPlainText().split(u'\n', Qt::SkipEmptyParts); }
    // Presses the open button, the track file `file` chosen in the open dialog.
    void convert(const fs::path& file)
    {
        // The answer is queued before the click, because the click shows the open dialog. The
        // whole run, with its save dialogs and boxes, ends before mouseClick returns, so a test
        // can check the results right after convert.
        open.answers.push_back(QString::fromStdString(file.string()));
        QTest::mouseClick(button(), Qt::LeftButton);
    }
};

// Types `text` character by character, as a keyboard with such keys would.
void type(QWidget* widget, const QString& text)
{
    // Each character goes as a press and a release that carry only its text and no key code, so
    // the field judges it by the character alone; "٣" arrives as itself.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Hands the next modal dialog, once it is open, to `answer`; the watch ends
// with `owner`, when there is one.
template <class Dialog, class Answer>
void whenOpen(Answer answer, QObject* owner = nullptr)
{
    // The timer belongs to `owner`, or to no object when none is given, and looks every 10 ms for
    // an active modal widget of type Dialog. Once it finds one it stops, is deleted on a later
    // turn of the event loop and calls its copy of `answer`, so each watch answers one dialog. A
    // watch whose dialog never opens ends when its owner is destroyed.
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(10);
}

// The caption of the window's boxes, built by the form layer from the test program's own file
// path.
QString title()
{
    return qtText(kld2kml::form::applicationTitle(qtPath(QCoreApplication::applicationFilePath())));
}

QString credits()
{
    return qtText(kld2kml::form::creditsText());
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, so the German locale set by localeChangeTakesTheNewSeparator
    // does not reach the tests after it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Spin fields

    void typingGoesToTheSession_data();
    void typingGoesToTheSession();
    void pasteIsNotFiltered();
    void arrowKeysAndButtonsStepAndRepeat();
    void leavingBoundsTheText_data();
    void leavingBoundsTheText();

    // The window

    void focusStartsOnButtonAndTabCycles();
    void clientAreaKeepsItsSize();
    void logIsReadableAndFollowsNewestLine();
    void startShowsTheSavedCorrections();
    void startFailureIsShownBeforeTheWindow();
    void openButtonRunsThroughTheQtDialogs();
    void saveTypeDecidesTheDocumentsFormat();
    void replaceQuestionGoesToTheQuestionBox();
    void theTrackFileIsNoNameToSaveUnder();
    void failureIsShownAndWindowStaysUsable();
    void closeSavesThenShowsCredits();
    void theContextMenuChoosesTheDatum();
    void closeWithRefusedSaveStillShowsCreditsAndCloses();
    void sessionEndNeitherSavesNorShowsCredits();
    void savedCleaningCleansTheDocumentsAsTheCoreDoes_data();
    void savedCleaningCleansTheDocumentsAsTheCoreDoes();
    void droppingATrackFileConverts();
    void givenFilesAreConvertedOnceShown_data();
    void givenFilesAreConvertedOnceShown();
    void localeChangeTakesTheNewSeparator();

    // The Qt seams the program uses

    void qtFileDialogsGiveTheTypedFullPath_data();
    void qtFileDialogsGiveTheTypedFullPath();
    void qtMessageBoxes();
};

// Each row starts from "1" with the cursor after it. A refused key leaves the text as it was and
// emits refused once: "a" and the Arabic-Indic three are refused, while '+', '-' and '.' are all
// kept. Enter and keypad Enter each count as one refusal; Backspace deletes the "1".
void WindowTest::typingGoesToTheSession_data()
{
    QTest::addColumn<QString>("typed");  // characters typed after "1"
    QTest::addColumn<int>("key");        // or one key pressed, when typed is empty
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("refusals");

    QTest::newRow("digits") << "23" << 0 << "123" << 0;
    QTest::newRow("signs and separator") << "+-." << 0 << "1+-." << 0;
    QTest::newRow("letter") << "a" << 0 << "1" << 1;
    QTest::newRow("non-ASCII digit") << QStringLiteral("٣") << 0 << "1" << 1;
    QTest::newRow("Enter") << "" << int(Qt::Key_Return) << "1" << 1;
    QTest::newRow("keypad Enter") << "" << int(Qt::Key_Enter) << "1" << 1;
    QTest::newRow("Backspace edits") << "" << int(Qt::Key_Backspace) << "" << 0;
}

void WindowTest::typingGoesToTheSession()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QFETCH(int, refusals);

    Window window;
    window.create();
    TSpinField* field = window.field("s2");
    field->setText(QStringLiteral("1"));
    // Moves the cursor to the end without selecting, so typed characters go after the "1" instead
    // of replacing it.
    field->editor()->end(false);
    QSignalSpy refused(field, &TSpinField::refused);
    if (key)
        QTest::keyClick(field->editor(), Qt::Key(key));
    else
        type(field->editor(), typed);
    QCOMPARE(field->text(), expected);
    QCOMPARE(refused.count(), refusals);
}

// The filter acts on typed characters only: a paste of letters, a space and a comma reaches the
// field whole.
void WindowTest::pasteIsNotFiltered()
{
    Window window;
    window.create();
    TSpinField* field = window.field("s1");
    field->setText(QString());
    QApplication::clipboard()->setText(QStringLiteral("x 1,5e"));
    QTest::keyClick(field->editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("x 1,5e"));
}

// From -0.01 one step up shows 1; from there two steps down show -1, two up show 1 again and one
// down shows 0. The buttons and the Up and Down keys step alike.
void WindowTest::arrowKeysAndButtonsStepAndRepeat()
{
    Window window;
    window.create();
    TSpinField* field = window.field("s1");
    field->setText(QStringLiteral("-0.01"));
    QTest::mouseClick(field->upButton(), Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("1"));
    QTest::mouseClick(field->downButton(), Qt::LeftButton);
    QTest::mouseClick(field->downButton(), Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("-1"));
    QTest::keyClick(field->editor(), Qt::Key_Up);
    QTest::keyClick(field->editor(), Qt::Key_Up);
    QCOMPARE(field->text(), QStringLiteral("1"));
    QTest::keyClick(field->editor(), Qt::Key_Down);
    QCOMPARE(field->text(), QStringLiteral("0"));
    // A stepped text is selected, so typing replaces it.
    QCOMPARE(field->editor()->selectedText(), QStringLiteral("0"));
    // Stepping s1 leaves s2 with its start text.
    QCOMPARE(window.field("s2")->text(), QStringLiteral("-0.01"));
    // Held down, each button steps after 400 ms and then every 100 ms; taking no focus, a click
    // leaves the keyboard with the editor.
    for (QToolButton* button : {field->upButton(), field->downButton()}) {
        QVERIFY(button->autoRepeat());
        QCOMPARE(button->autoRepeatDelay(), 400);
        QCOMPARE(button->autoRepeatInterval(), 100);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
}

// The data show a typed 7 coming back as 5 once the field is left, while 0.5 stays as typed.
void WindowTest::leavingBoundsTheText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("7") << "7"
                       << "5";
    QTest::newRow("fraction") << "0.5"
                              << "0.5";
}

void WindowTest::leavingBoundsTheText()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    Window window;
    window.create();
    // The window must be active for focus to move; QTRY_VERIFY waits until the editor has it.
    QVERIFY(window.showActive());
    TSpinField* s1 = window.field("s1");
    s1->setFocus();
    QTRY_VERIFY(s1->editor()->hasFocus());
    s1->editor()->selectAll();
    QTest::keyClick(s1->editor(), Qt::Key_Delete);
    QTest::keyClicks(s1->editor(), typed);
    // Until the field is left, the text stays as typed, even past the bound.
    QCOMPARE(s1->text(), typed);
    QTest::keyClick(s1->editor(), Qt::Key_Tab);
    QVERIFY(window.field("s2")->editor()->hasFocus());
    QCOMPARE(s1->text(), expected);
}

// The keyboard starts on the button, and Tab goes to s1, then s2, then back to the button: three
// steps close the cycle.
void WindowTest::focusStartsOnButtonAndTabCycles()
{
    Window window;
    window.create();
    QVERIFY(window.showActive());
    QCOMPARE(QApplication::focusWidget(), window.button());
    const std::vector<QWidget*> cycle = {window.field("s1")->editor(), window.field("s2")->editor(), window.button()};
    for (QWidget* next : cycle) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

// The client area is fixed at 287 by 163: a resize leaves it so, and a maximize is undone. A
// maximize goes through the window system, so the checks after it wait with QTRY.
void WindowTest::clientAreaKeepsItsSize()
{
    Window window;
    window.create();
    QCOMPARE(window.form->windowTitle(), QStringLiteral("Form1"));
    QVERIFY(window.show());
    const QSize client(287, 163);
    QCOMPARE(window.form->size(), client);
    window.form->resize(600, 400);
    QCOMPARE(window.form->size(), client);
    window.form->showMaximized();
    QTRY_COMPARE(window.form->size(), client);
    QTRY_VERIFY(!window.form->isMaximized());
    QCOMPARE(window.form->findChild<QWidget*>(QStringLiteral("Panel1"))->geometry(), QRect(QPoint(0, 0), client));
}

// With no save answers scripted, every save dialog is cancelled as unscripted. The log gets the
// count line and one line per track, 41 in all. Though disabled, the log keeps its active text
// colour, and its scroll bar rests at the newest line.
void WindowTest::logIsReadableAndFollowsNewestLine()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    // Forty one-point tracks, every save cancelled: 41 lines, more than the log shows.
    writeTrackFile(window.path("many.cld"), std::vector<std::vector<Point>>(40, {kFirstPoint}));
    window.convert(window.path("many.cld"));
    QCOMPARE(window.logLines().size(), 41);
    QCOMPARE(window.logLines().back(), QStringLiteral("40号轨迹点数：1"));
    QCOMPARE(window.save.offered.size(), 40);

    QPlainTextEdit* mm = window.log();
    QVERIFY(!mm->isEnabled());
    QCOMPARE(mm->palette().color(QPalette::Disabled, QPalette::Text),
             mm->palette().color(QPalette::Active, QPalette::Text));
    const QScrollBar* bar = mm->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void WindowTest::startShowsTheSavedCorrections()
{
    Window window;
    // A file as the window writes one: a CONFIG section with CRLF line ends. "abc" is no number,
    // yet it is shown as saved, with no box at the start.
    std::ofstream(window.settings(), std::ios::binary) << "[CONFIG]\r\nN,S=abc\r\nW,E=0.5\r\n";
    window.create();
    QVERIFY(window.messages.shown.empty());
    QCOMPARE(window.field("s1")->text(), QStringLiteral("abc"));
    QCOMPARE(window.field("s2")->text(), QStringLiteral("0.5"));
}

// The box of a settings save refused by a folder in the file's place: the
// message, and the system's reason on a line of its own.
QString unableToWriteToAFolder(const Window& window)
{
    // The settings path, a newline, then the system's reason for finding a directory where a file
    // was wanted, ended by a full stop.
    return QStringLiteral("Unable to write to %1\n%2.")
        .arg(QString::fromStdString(window.settings().string()),
             QString::fromStdString(kld2kml::reasonOf(std::make_error_code(std::errc::is_a_directory))));
}

void WindowTest::startFailureIsShownBeforeTheWindow()
{
    Window window;
    // A folder where config.ini should be makes the start's write of the settings fail.
    window.blockSettings(false);
    window.create();
    QCOMPARE(window.messages.shown.size(), std::size_t(1));
    const auto& box = window.messages.shown.front();
    QCOMPARE(box.kind, MessageBoxes::Kind::Error);
    QCOMPARE(box.caption, title());
    QCOMPARE(box.text, unableToWriteToAFolder(window));
    QVERIFY(!window.form->isVisible());  // shown before the window
    QVERIFY(window.show());
    // s1 still shows -0.01, as in a window with no saved settings.
    QCOMPARE(window.field("s1")->text(), QStringLiteral("-0.01"));
}

void WindowTest::openButtonRunsThroughTheQtDialogs()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    // Track 1: two points; track 2: one point, its save cancelled.
    writeTrackFile(window.path("walk.cld"), {{kFirstPoint, {0, 0}}, {{419003600, 143603600}}});
    // Track 1 is saved as "first"; nullopt cancels track 2's dialog, so first.kml is the only
    // document written.
    window.save.answers = {window.text("first"), std::nullopt};
    window.convert(window.path("walk.cld"));

    QCOMPARE(window.logLines(), QStringList({QStringLiteral("轨迹个数：2"), QStringLiteral("1号轨迹点数：2"),
                                             QStringLiteral("2号轨迹点数：1")}));
    QCOMPARE(window.open.filters, QStringList{QStringLiteral("KLD files (*.cld)")});
    QCOMPARE(window.save.filters, QStringList(2, QStringLiteral("google earth files (*.kml)")));
    // The first save dialog offers no name; the second offers the name given for track 1, without
    // the extension its document got.
    QCOMPARE(window.save.offered, QStringList({QString(), window.text("first")}));
    QVERIFY(window.messages.shown.empty());
    const std::string first = contents(window.path("first.kml"));
    QVERIFY(first.find(kFirstPointLine) != std::string::npos);
    QVERIFY(first.find(kZeroPointLine) != std::string::npos);

    // The next run's open dialog offers the file of this one.
    window.open.answers.push_back(std::nullopt);
    // A cancelled open dialog: only what it was offered is checked here.
    QTest::mouseClick(window.button(), Qt::LeftButton);
    QCOMPARE(window.open.offered.back(), QString::fromStdString(window.path("walk.cld").string()));
}

void WindowTest::saveTypeDecidesTheDocumentsFormat()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    writeTrackFile(window.path("two.cld"), {{kFirstPoint}, {{0, 0}}});
    window.save.answers = {window.text("walk"), window.text("zero")};
    // Indices into the six types below: 1 saves track 1 as GPX, 5 saves track 2 as a map page.
    window.save.chosenFilters = {1, 5};
    window.convert(window.path("two.cld"));

    QVERIFY(window.messages.shown.empty());
    const QStringList types = {QStringLiteral("google earth files (*.kml)"), QStringLiteral("GPX files (*.gpx)"),
                               QStringLiteral("GeoJSON files (*.geojson)"), QStringLiteral("KMZ files (*.kmz)"),
                               QStringLiteral("CSV files (*.csv)"), QStringLiteral("Map page (*.html)")};
    QCOMPARE(window.save.filterLists, QList<QStringList>(2, types));
    // The second track's dialog offers the type and the name chosen for the first.
    QCOMPARE(window.save.offeredFilters, QList<int>({0, 1}));
    QCOMPARE(window.save.offered, QStringList({QString(), window.text("walk")}));
    // The chosen type, not KML, decides the document: no walk.kml is written beside walk.gpx.
    QVERIFY(!fs::exists(window.path("walk.kml")));
    // The first track's point, as GPX writes it.
    QVERIFY(contents(window.path("walk.gpx")).find("<trkpt lat=\"39.825848\" lon=\"116.29139\"/>") !=
            std::string::npos);
    // The map page, and it alone, is opened in the browser once written.
    QVERIFY(fs::exists(window.path("zero.html")));
    // Only the map page is passed to the opener; the GPX document is not.
    QCOMPARE(window.pages.opened, std::vector<fs::path>{window.path("zero.html")});
}

void WindowTest::replaceQuestionGoesToTheQuestionBox()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    writeTrackFile(window.path("two.cld"), {{kFirstPoint}, {{0, 0}}});
    // Both tracks are named "day", so track 2's save finds day.kml, written for track 1, and asks;
    // the scripted true replaces it.
    window.save.answers = {window.text("day"), window.text("day")};
    window.messages.answers = {true};
    window.convert(window.path("two.cld"));

    QCOMPARE(window.messages.questions, QStringList{title() + u'|' + QDir::toNativeSeparators(window.text("day.kml")) +
                                                    QStringLiteral(" already exists. Replace it?")});
    // day.kml now holds track 2's zero point rather than track 1's point.
    QVERIFY(contents(window.path("day.kml")).find(kZeroPointLine) != std::string::npos);
}

void WindowTest::theTrackFileIsNoNameToSaveUnder()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    // A track file whatever its name, as a slip of the open dialog gives it.
    writeTrackFile(window.path("walk.kml"), {{kFirstPoint}});
    const std::string before = contents(window.path("walk.kml"));
    window.save.answers = {window.text("walk"), window.text("other")};
    window.convert(window.path("walk.kml"));

    QCOMPARE(window.messages.shown.size(), std::size_t(1));
    const auto& box = window.messages.shown.front();
    QCOMPARE(box.kind, MessageBoxes::Kind::Error);
    QCOMPARE(box.caption, title());
    // Saving over the track file is refused with an error box and no replace question. The same
    // save dialog comes again, offering "walk"; the second answer "other" is written, and the
    // track file keeps its bytes.
    QCOMPARE(box.text, qtText(kld2kml::form::kSaveOverTrackFileText));
    QVERIFY(window.messages.questions.isEmpty());
    QCOMPARE(window.save.offered, QStringList({QString(), window.text("walk")}));
    QCOMPARE(contents(window.path("walk.kml")), before);
    QVERIFY(contents(window.path("other.kml")).find(kFirstPointLine) != std::string::npos);
}

void WindowTest::failureIsShownAndWindowStaysUsable()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    writeTrackFile(window.path("one.cld"), {{kFirstPoint}});
    // "bad" is no number, so the run stops with the error box below.
    window.field("s1")->setText(QStringLiteral("bad"));
    window.convert(window.path("one.cld"));

    QCOMPARE(window.messages.shown.size(), std::size_t(1));
    const auto& box = window.messages.shown.front();
    QCOMPARE(box.kind, MessageBoxes::Kind::Error);
    QCOMPARE(box.caption, title());
    QCOMPARE(box.text, QStringLiteral("'bad' is not a valid floating point value."));
    // The log holds the file's counts, so the file was read before the run stopped.
    QCOMPARE(window.logLines(), QStringList({QStringLiteral("轨迹个数：1"), QStringLiteral("1号轨迹点数：1")}));

    // The field's new text is read by the next run.
    window.field("s1")->setText(QStringLiteral("-0.01"));
    window.save.answers = {window.text("one")};
    window.convert(window.path("one.cld"));
    // Still one box: the second run shows none.
    QCOMPARE(window.messages.shown.size(), std::size_t(1));
    QVERIFY(contents(window.path("one.kml")).find(kFirstPointLine) != std::string::npos);
}

void WindowTest::closeSavesThenShowsCredits()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    window.field("s1")->setText(QStringLiteral("2"));
    window.field("s2")->setText(QStringLiteral("0.5"));
    // close returns true and the window goes; the corrections are saved, and the credits box is
    // the only box shown.
    QVERIFY(window.form->close());

    QVERIFY(!window.form->isVisible());
    const std::string saved = contents(window.settings());
    QVERIFY2(saved.find("N,S=2\r\n") != std::string::npos, saved.c_str());
    QVERIFY2(saved.find("W,E=0.5\r\n") != std::string::npos, saved.c_str());
    QCOMPARE(window.messages.shown.size(), std::size_t(1));
    const auto& box = window.messages.shown.front();
    QCOMPARE(box.kind, MessageBoxes::Kind::Credits);
    QCOMPARE(box.caption, title());
    QCOMPARE(box.text, credits());
}

// A right click on the window (on a label, which leaves it to the window)
// opens the datum menu, its items the session's with the chosen one checked;
// a pick is saved and decides the next run's positions.
void WindowTest::theContextMenuChoosesTheDatum()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    // The menu is a child of the window, found by its object name.
    auto* menu = window.form->findChild<QMenu*>(QStringLiteral("datumMenu"));
    QVERIFY(menu);
    const auto openMenu = [&] {
        auto* label = window.form->findChild<QLabel*>(QStringLiteral("Label1"));
        // A mouse context menu event at (2, 2) in the label, its global place mapped from there.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label, &click);
        // sendEvent returns with the menu left open, so its being visible tells that the right
        // click opened it.
        return menu->isVisible();
    };
    const auto checked = [&] {
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << (action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + action->text();
        return texts;
    };
    QVERIFY(openMenu());
    QCOMPARE(checked(), QStringList({QStringLiteral("[x] WGS-84 (GPS, Google Earth)"),
                                     QStringLiteral("[ ] GCJ-02 (高德, 腾讯, Google China)"),
                                     QStringLiteral("[ ] BD-09 (百度)")}));
    // The third item, BD-09, is picked as a click would pick it; the menu is hidden by hand, since
    // nothing closes it here.
    menu->actions()[2]->trigger();
    menu->hide();
    // The pick is written to config.ini at once, before any close.
    QVERIFY2(contents(window.settings()).find("Datum=bd09\r\n") != std::string::npos,
             contents(window.settings()).c_str());
    QVERIFY(openMenu());
    QCOMPARE(checked()[2], QStringLiteral("[x] BD-09 (百度)"));
    QCOMPARE(checked()[0], QStringLiteral("[ ] WGS-84 (GPS, Google Earth)"));
    menu->hide();

    writeTrackFile(window.path("walk.cld"), {{kFirstPoint}});
    window.save.answers = {window.text("shifted")};
    window.convert(window.path("walk.cld"));
    // With BD-09 the first point's positions no longer give its WGS-84 line, and the document
    // names the datum in its description.
    QVERIFY(contents(window.path("shifted.kml")).find(kFirstPointLine) == std::string::npos);
    QVERIFY(contents(window.path("shifted.kml")).find("<description>Positions in BD-09") != std::string::npos);
    // Saved, the choice is the next window's.
    QVERIFY(window.form->close());
    // The new window replaces the closed one and starts from the saved datum; the old menu went
    // with the old window, so the menu is looked up again.
    window.create();
    QVERIFY(window.show());
    menu = window.form->findChild<QMenu*>(QStringLiteral("datumMenu"));
    QVERIFY(openMenu());
    QCOMPARE(checked()[2], QStringLiteral("[x] BD-09 (百度)"));
    menu->hide();
}

void WindowTest::closeWithRefusedSaveStillShowsCreditsAndCloses()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    // Blocked after the start, so only the save at close fails.
    window.blockSettings(false);
    QVERIFY(window.form->close());

    QVERIFY(!window.form->isVisible());
    // The error box comes first, then the credits, and the window closes all the same.
    QCOMPARE(window.messages.shown.size(), std::size_t(2));
    QCOMPARE(window.messages.shown[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(window.messages.shown[0].text, unableToWriteToAFolder(window));
    QCOMPARE(window.messages.shown[1].kind, MessageBoxes::Kind::Credits);
}

void WindowTest::sessionEndNeitherSavesNorShowsCredits()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    // The settings as the start left them, to compare with after the end.
    const std::string before = contents(window.settings());
    window.field("s1")->setText(QStringLiteral("3"));
    // At the end of the user's session the window goes without saving the changed s1 and without
    // the credits box.
    window.form->EndSession();

    QVERIFY(!window.form->isVisible());
    QVERIFY(window.messages.shown.empty());
    QCOMPARE(contents(window.settings()), before);
}

// The cleaning saved in config.ini: the documents hold the points the core's
// cleaning leaves, the log the file's own counts, and a track left with no
// point gets no save dialog.
void WindowTest::savedCleaningCleansTheDocumentsAsTheCoreDoes_data()
{
    // One row per case, named by the case's own text.
    QTest::addColumn<int>("row");  // of kWindowCleaningCases
    for (std::size_t row = 0; row < kld2kml::test::kWindowCleaningCases.size(); ++row)
        QTest::newRow(kld2kml::test::kWindowCleaningCases[row].what) << int(row);
}

void WindowTest::savedCleaningCleansTheDocumentsAsTheCoreDoes()
{
    QFETCH(int, row);
    const auto& c = kld2kml::test::kWindowCleaningCases[std::size_t(row)];
    Window window;
    std::ofstream(window.settings(), std::ios::binary) << kld2kml::test::cleaningSettings(c);
    QVERIFY(kld2kml::test::cleaningTrackFile().writeTo(window.path("walk.cld")));
    const std::vector<fs::path> names = {window.path("first"), window.path("second")};
    // The expected documents come from the core run directly on the same track file, with the
    // case's cleaning and the names the save dialogs will be given.
    const auto cleaned = kld2kml::test::coreDocuments(window.path("walk.cld"), c.cleaning, names);
    QVERIFY2(cleaned.failure.empty(), cleaned.failure.c_str());
    QCOMPARE(cleaned.written.size(), c.documents);
    // The case cleans: without it, the core writes other documents.
    QVERIFY(kld2kml::test::coreDocuments(window.path("walk.cld"), {}, names).written != cleaned.written);
    window.create();
    QVERIFY(window.messages.shown.empty());
    QVERIFY(window.show());
    // Every name is queued; a track the cleaning leaves with no point gets no dialog and leaves
    // its name unused.
    for (const auto& name : names) window.save.answers.push_back(QString::fromStdString(name.string()));
    window.convert(window.path("walk.cld"));

    QVERIFY(window.messages.shown.empty());
    QStringList lines;
    for (const auto& line : kld2kml::test::kCleaningTrackFileLog) lines << QString::fromStdString(line);
    // The log shows the file's own counts, the same for every case.
    QCOMPARE(window.logLines(), lines);
    QCOMPARE(std::size_t(window.save.offered.size()), c.documents);
    // Beside the settings folder and the track file, the folder must hold exactly the documents
    // the core wrote, each the same byte for byte.
    QStringList written = {QStringLiteral("program"), QStringLiteral("walk.cld")};
    for (const auto& [document, bytes] : cleaned.written) {
        QVERIFY2(contents(document) == bytes, document.string().c_str());
        written << QString::fromStdString(document.filename().string());
    }
    written.sort();
    QCOMPARE(QDir(window.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), written);
}

void WindowTest::droppingATrackFileConverts()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    writeTrackFile(window.path("dropped.cld"), {{kFirstPoint}});
    window.save.answers = {window.text("dropped")};

    // Sends an enter event and, only if it is accepted, a drop at one point of the window, as a
    // drag of `file` from another program would; returns whether the window took the drag.
    const auto dragAndDrop = [&window](const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at(200, 80);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.form.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.form.get(), &drop);
        return true;
    };

    // A file that is not a .cld is refused at the enter event.
    QVERIFY(!dragAndDrop(window.text("notes.txt")));
    QVERIFY(dragAndDrop(window.text("dropped.cld")));
    // The dropped file converts without the open dialog being shown.
    QVERIFY(window.open.offered.isEmpty());
    QCOMPARE(window.logLines(), QStringList({QStringLiteral("轨迹个数：1"), QStringLiteral("1号轨迹点数：1")}));
    QVERIFY(contents(window.path("dropped.kml")).find(kFirstPointLine) != std::string::npos);
    // As if chosen in the open dialog: it is offered there next.
    window.open.answers.push_back(std::nullopt);
    QTest::mouseClick(window.button(), Qt::LeftButton);
    // The next open dialog offers the dropped file, in native separators.
    QCOMPARE(window.open.offered, QStringList{QDir::toNativeSeparators(window.text("dropped.cld"))});
}

void WindowTest::givenFilesAreConvertedOnceShown_data()
{
    QTest::addColumn<bool>("shownFirst");  // the window is shown before the files are given
    QTest::newRow("given, then shown") << false;
    QTest::newRow("shown, then given") << true;
}

void WindowTest::givenFilesAreConvertedOnceShown()
{
    QFETCH(bool, shownFirst);
    Window window;
    window.create();
    if (shownFirst) QVERIFY(window.show());
    writeTrackFile(window.path("first.cld"), {{kFirstPoint}});
    // Track 1 of second.cld is empty and gets no save dialog, so the two save answers go to
    // first.cld's one track and to second.cld's track 2.
    writeTrackFile(window.path("second.cld"), {{}, {{0, 0}}});
    window.save.answers = {window.text("first"), window.text("second")};

    // missing.cld does not exist: its error box is shown, and the file after it is still
    // converted.
    window.form->convertWhenShown({window.path("first.cld"), window.path("missing.cld"), window.path("second.cld")});
    // Not from within the call: from the event loop, once the window is up.
    QVERIFY(window.save.offered.isEmpty());
    QCoreApplication::processEvents();
    // Once shown, the window converts the files on the next turn of the event loop; not yet shown,
    // it waits until it is.
    QCOMPARE(window.save.offered.size(), shownFirst ? 2 : 0);
    if (!shownFirst) QVERIFY(window.show());
    QTRY_COMPARE(window.save.offered.size(), 2);

    // No save dialog came while the window was hidden.
    QCOMPARE(window.save.overHiddenWindow, 0);
    QVERIFY(window.open.offered.isEmpty());
    QVERIFY(contents(window.path("first.kml")).find(kFirstPointLine) != std::string::npos);
    QVERIFY(fs::exists(window.path("second.kml")));
    QCOMPARE(window.messages.shown.size(), std::size_t{1});
    QCOMPARE(window.messages.shown[0].kind, MessageBoxes::Kind::Error);
    QVERIFY2(window.messages.shown[0].text.startsWith(QStringLiteral("Cannot open file ") +
                                                      QDir::toNativeSeparators(window.text("missing.cld"))),
             qPrintable(window.messages.shown[0].text));
    // The log holds the last file's lines alone, and its empty track 1 has no line of its own.
    QCOMPARE(window.logLines(), QStringList({QStringLiteral("轨迹个数：2"), QStringLiteral("2号轨迹点数：1")}));
    // Given once: showing the window again converts nothing more.
    window.form->hide();
    QVERIFY(window.show());
    QCoreApplication::processEvents();
    QCOMPARE(window.save.offered.size(), 2);
}

void WindowTest::localeChangeTakesTheNewSeparator()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    // German numbers use ',' as the decimal separator; the LocaleChange event tells the window of
    // the new default, as the system would.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(window.form.get(), &change);

    QLineEdit* editor = window.field("s1")->editor();
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("-0;,01"));
    // ';' is refused, while ',' is now taken as the separator.
    QCOMPARE(editor->text(), QStringLiteral("-0,01"));
    window.field("s2")->setText(QStringLiteral("-0,01"));

    writeTrackFile(window.path("one.cld"), {{kFirstPoint}});
    window.save.answers = {window.text("one")};
    window.convert(window.path("one.cld"));
    QVERIFY(window.messages.shown.empty());
    // "-0,01" is read as a number, and the first point's line comes out as in the runs with
    // "-0.01".
    QVERIFY(contents(window.path("one.kml")).find(kFirstPointLine) != std::string::npos);
}

void WindowTest::qtFileDialogsGiveTheTypedFullPath_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("typed");  // in the folder; empty: cancel
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("offeredType");  // the save dialog's type offered
    QTest::addColumn<int>("typeSteps");    // then the type list stepped down this often by its key
    QTest::addColumn<QString>("chosen");   // the name the dialog gives
    QTest::addColumn<int>("chosenType");

    QTest::newRow("open, a name that does not exist")
        << false << "missing.cld" << false << 0 << 0 << "missing.cld" << 0;
    QTest::newRow("open, cancelled") << false << "" << false << 0 << 0 << "" << 0;
    QTest::newRow("save, new name") << true << "day1" << false << 0 << 0 << "day1" << 0;
    // The dialog asks nothing itself: the window asks about the file it will write.
    QTest::newRow("save, existing name") << true << "day1.kml" << true << 0 << 0 << "day1.kml" << 0;
    QTest::newRow("save, the GPX type chosen") << true << "day1" << false << 0 << 1 << "day1" << 1;
    QTest::newRow("save, the type offered kept") << true << "day1" << false << 3 << 0 << "day1" << 3;
    // Offered type 1, stepped down three times: the dialog gives type 4, the CSV type of the list.
    QTest::newRow("save, the last type chosen") << true << "day1" << false << 1 << 3 << "day1" << 4;
    // Choosing a type after typing a name with an extension gives the name the type's.
    QTest::newRow("save, GPX chosen after a KML name") << true << "day1.kml" << false << 0 << 1 << "day1.gpx" << 1;
}

// Runs the real Qt dialogs with no owner. The watch types the full path into the dialog's name
// field, steps the type list and presses Return. A box of the dialog's own is noted and closed,
// and the dialog rejected on a later turn of the event loop, so execute still returns; the test
// needs no such box.
void WindowTest::qtFileDialogsGiveTheTypedFullPath()
{
    QFETCH(bool, save);
    QFETCH(QString, typed);
    QFETCH(bool, existing);
    QFETCH(int, offeredType);
    QFETCH(int, typeSteps);
    QFETCH(QString, chosen);
    QFETCH(int, chosenType);

    QTemporaryDir folder;
    const QString file = folder.filePath(typed);
    // The file is made before the dialog opens, for the row that checks the dialog asks nothing
    // about it.
    if (existing) std::ofstream(file.toStdString()) << "kept";
    QtOpenDialog openDialog;
    QtSaveDialog saveDialog;
    // The cast gives both branches of the conditional the base type.
    FileDialog& dialog = save ? static_cast<FileDialog&>(saveDialog) : openDialog;
    QStringList filters;
    if (save) {
        for (const auto& type : kld2kml::form::documentFilters(kld2kml::form::UiLanguage::english))
            filters << qtText(type.name);
    } else {
        filters << QStringLiteral("KLD files (*.cld)");
    }

    QString filterShown;
    QStringList questions;
    whenOpen<QFileDialog>([&](QFileDialog* shown) {
        filterShown = shown->selectedNameFilter();
        if (typed.isEmpty()) {
            shown->reject();
            return;
        }
        auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(file);
        // The type chosen as the user chooses it: the list's down key.
        auto* types = shown->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int step = 0; step < typeSteps; ++step) QTest::keyClick(types, Qt::Key_Down);
        // A question or refusal of the dialog's own is noted, and the dialog left.
        whenOpen<QMessageBox>(
            [&questions, shown](QMessageBox* box) {
                questions << box->text();
                box->reject();
                QTimer::singleShot(0, shown, [shown] { shown->reject(); });
            },
            shown);
        QTest::keyClick(name, Qt::Key_Return);
        // A dialog that Return did not close is rejected here, so execute still returns.
        if (shown->isVisible()) shown->reject();
    });
    // The offered name lies in the folder, so the dialog opens there, with x.cld as the name.
    const auto given = dialog.execute(nullptr, filters, offeredType, folder.filePath("x.cld"));
    // The dialog opens with the offered type selected.
    QCOMPARE(filterShown, filters[offeredType]);
    QCOMPARE(questions, QStringList());
    QCOMPARE(given.has_value(), !typed.isEmpty());
    if (given) {
        QCOMPARE(given->file, folder.filePath(chosen));
        QCOMPARE(given->filter, chosenType);
    }
    // No dialog or box is left open once execute returns.
    QVERIFY(!QApplication::activeModalWidget());
}

void WindowTest::qtMessageBoxes()
{
    // The real boxes; each is answered by a watch set before the call that shows it.
    QtMessageBoxes boxes;
    QMessageBox::Icon icon = QMessageBox::Question;
    QString caption;
    QString text;
    const auto read = [&](QMessageBox* box) {
        icon = box->icon();
        caption = box->windowTitle();
        text = box->text();
    };
    whenOpen<QMessageBox>([&](QMessageBox* box) {
        read(box);
        // An error box has the OK button alone.
        QCOMPARE(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    boxes.show(nullptr, MessageBoxes::Kind::Error, QStringLiteral("Kld2kml"), QStringLiteral("Stream write error."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(caption, QStringLiteral("Kld2kml"));
    QCOMPARE(text, QStringLiteral("Stream write error."));

    QPoint offCentre;
    whenOpen<QMessageBox>([&](QMessageBox* box) {
        read(box);
        // The frame's centre against the centre of the screen's free area; the check below counts
        // them as centred when at most 2 pixels apart by manhattanLength.
        offCentre = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    boxes.show(nullptr, MessageBoxes::Kind::Credits, QStringLiteral("Kld2kml"), credits());
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(text, credits());
    QVERIFY2(offCentre.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));

    // ask gives true for Yes and false for No, and its text reaches the box unchanged.
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        whenOpen<QMessageBox>([&, answer](QMessageBox* box) {
            read(box);
            box->button(answer)->click();
        });
        QCOMPARE(boxes.ask(nullptr, QStringLiteral("Kld2kml"), QStringLiteral("/x.kml already exists. Replace it?")),
                 answer == QMessageBox::Yes);
        QCOMPARE(text, QStringLiteral("/x.kml already exists. Replace it?"));
    }
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
