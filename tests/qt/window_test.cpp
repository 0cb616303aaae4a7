// The window driven as the user drives it, with its dialogs and message boxes
// answered through its seams.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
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

#include "main.h"
#include "qt_seams.h"
#include "spin_field.h"

namespace fs = std::filesystem;

namespace {

// A file dialog that gives the scripted answers in turn (nullopt: cancel) and
// keeps what it was offered.
class ScriptedDialog final : public FileDialog {
public:
    std::optional<QString> execute(QWidget*, const QString& filter, const QString& offered) override
    {
        filters.push_back(filter);
        this->offered.push_back(offered);
        if (answers.empty()) {
            ++unscripted;
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<QString>> answers;
    QStringList filters;
    QStringList offered;
    int unscripted = 0;
};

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
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Box> shown;
    std::deque<bool> answers;
    QStringList questions;
};

// One point of a track file: longitude and latitude raw values.
using Point = std::pair<std::int32_t, std::int32_t>;

// A track file with one slot per entry of `tracks`.
void writeTrackFile(const fs::path& file, const std::vector<std::vector<Point>>& tracks)
{
    constexpr std::size_t kHeader = 68;
    constexpr std::size_t kSlot = 8044;
    std::string bytes(kHeader + tracks.size() * kSlot, '\0');
    const auto put = [&bytes](std::size_t at, std::int32_t value) {
        const auto word = static_cast<std::uint32_t>(value);
        for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((word >> (8 * i)) & 0xFF);
    };
    put(56, static_cast<std::int32_t>(tracks.size()));
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        const std::size_t slot = kHeader + k * kSlot;
        put(slot, static_cast<std::int32_t>(tracks[k].size()));
        for (std::size_t i = 0; i < tracks[k].size(); ++i) {
            put(slot + 44 + 8 * i, tracks[k][i].first);
            put(slot + 48 + 8 * i, tracks[k][i].second);
        }
    }
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The point line of (419000000, 143600000) with both corrections "-0.01".
constexpr const char* kFirstPointLine = "116.291389465332,39.8258476257324,0 ";

// The window with scripted seams and its settings in a folder of its own.
struct Window {
    QTemporaryDir folder;
    ScriptedDialog open;
    ScriptedDialog save;
    RecordedMessages messages;
    std::unique_ptr<TForm1> form;

    fs::path path(const char* name) const { return fs::path(folder.path().toStdString()) / name; }
    QString text(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    // Where the window keeps its settings: config.ini in the folder "program".
    fs::path settings() const { return path("program") / "config.ini"; }

    Window() { fs::create_directories(settings().parent_path()); }
    void create() { form = std::make_unique<TForm1>(TForm1::Seams{open, save, messages, settings()}); }
    // Makes every write of the settings file fail, for root too.
    void blockSettings(bool folderAsFile)
    {
        if (folderAsFile) {
            fs::remove_all(settings().parent_path());
            std::ofstream(settings().parent_path()) << "a file where the folder must be";
        } else {
            fs::remove_all(settings());
            fs::create_directories(settings());
        }
    }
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
    QStringList logLines() const { return log()->toPlainText().split(u'\n', Qt::SkipEmptyParts); }
    // Presses the open button, the track file `file` chosen in the open dialog.
    void convert(const fs::path& file)
    {
        open.answers.push_back(QString::fromStdString(file.string()));
        QTest::mouseClick(button(), Qt::LeftButton);
    }
};

// Types `text` character by character, as a keyboard with such keys would.
void type(QWidget* widget, const QString& text)
{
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

QString title()
{
    return TForm1::applicationTitle(QCoreApplication::applicationFilePath());
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Spin fields

    void typingIsFiltered_data();
    void typingIsFiltered();
    void pasteIsNotFiltered();
    void stepsKeepWholeNumbersWithinBounds_data();
    void stepsKeepWholeNumbersWithinBounds();
    void buttonsStepAndRepeat();
    void leavingPullsWholeNumbersToBounds_data();
    void leavingPullsWholeNumbersToBounds();

    // The window

    void focusStartsOnButtonAndTabCycles();
    void clientAreaKeepsItsSize();
    void logIsReadableAndFollowsNewestLine();
    void startLoadsSettingsAndSavesThemAtOnce_data();
    void startLoadsSettingsAndSavesThemAtOnce();
    void startWhereSettingsCannotBeWritten_data();
    void startWhereSettingsCannotBeWritten();
    void wholeRunThroughTheDialogs();
    void cancellingTheOpenDialogChangesNothing();
    void overwriteIsAskedForTheFinalFileName_data();
    void overwriteIsAskedForTheFinalFileName();
    void failureIsShownAndWindowStaysUsable();
    void errorText_data();
    void errorText();
    void applicationTitle_data();
    void applicationTitle();
    void closeSavesThenShowsCredits();
    void closeWithRefusedSaveStillShowsCreditsAndCloses();
    void sessionEndNeitherSavesNorShowsCredits();
    void droppingATrackFileConverts();
    void localeChangeTakesTheNewSeparator();

    // The Qt seams the program uses

    void qtFileDialogsGiveTheTypedFullPath_data();
    void qtFileDialogsGiveTheTypedFullPath();
    void qtMessageBoxes();
};

void WindowTest::typingIsFiltered_data()
{
    QTest::addColumn<QString>("typed");    // characters typed after "1"
    QTest::addColumn<int>("key");          // or one key pressed, when typed is empty
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("refusals");

    QTest::newRow("digits") << "23" << 0 << "123" << 0;
    QTest::newRow("signs and separator") << "+-." << 0 << "1+-." << 0;
    QTest::newRow("letter") << "a" << 0 << "1" << 1;
    QTest::newRow("blank") << " " << 0 << "1" << 1;
    QTest::newRow("other separator") << "," << 0 << "1" << 1;
    QTest::newRow("exponent letter") << "e" << 0 << "1" << 1;
    QTest::newRow("non-ASCII digit") << QStringLiteral("٣") << 0 << "1" << 1;
    QTest::newRow("Enter") << "" << int(Qt::Key_Return) << "1" << 1;
    QTest::newRow("keypad Enter") << "" << int(Qt::Key_Enter) << "1" << 1;
    QTest::newRow("Backspace edits") << "" << int(Qt::Key_Backspace) << "" << 0;
}

void WindowTest::typingIsFiltered()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QFETCH(int, refusals);

    TSpinField field;
    field.setText(QStringLiteral("1"));
    field.editor()->end(false);
    QSignalSpy refused(&field, &TSpinField::refused);
    if (key)
        QTest::keyClick(field.editor(), Qt::Key(key));
    else
        type(field.editor(), typed);
    QCOMPARE(field.text(), expected);
    QCOMPARE(refused.count(), refusals);
}

void WindowTest::pasteIsNotFiltered()
{
    TSpinField field;
    field.setText(QString());
    QApplication::clipboard()->setText(QStringLiteral("x 1,5e"));
    QTest::keyClick(field.editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field.text(), QStringLiteral("x 1,5e"));
}

void WindowTest::stepsKeepWholeNumbersWithinBounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0 up") << "0" << 1 << "1";
    QTest::newRow("-3 down") << "-3" << -1 << "-4";
    QTest::newRow("at the top") << "5" << 1 << "5";
    QTest::newRow("at the bottom") << "-5" << -1 << "-5";
    QTest::newRow("-0.01 up") << "-0.01" << 1 << "1";
    QTest::newRow("-0.01 down") << "-0.01" << -1 << "-1";
    QTest::newRow("2.5 up") << "2.5" << 1 << "3";
    QTest::newRow("2.5 down") << "2.5" << -1 << "1";
    QTest::newRow("-2.9 up") << "-2.9" << 1 << "-1";
    QTest::newRow("signed +4") << "+4" << 1 << "5";
    QTest::newRow("no number up") << "abc" << 1 << "1";
    QTest::newRow("empty down") << "" << -1 << "-1";
    QTest::newRow("beyond the top, down") << "9" << -1 << "5";
    QTest::newRow("beyond the bottom, up") << "-12" << 1 << "-5";
    QTest::newRow("huge") << "1e300" << -1 << "5";
}

void WindowTest::stepsKeepWholeNumbersWithinBounds()
{
    QFETCH(QString, text);
    QFETCH(int, direction);
    QFETCH(QString, expected);

    TSpinField field;
    field.setText(text);
    QTest::keyClick(field.editor(), direction > 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(field.text(), expected);
}

void WindowTest::buttonsStepAndRepeat()
{
    TSpinField field;
    field.setText(QStringLiteral("-0.01"));
    QTest::mouseClick(field.upButton(), Qt::LeftButton);
    QCOMPARE(field.text(), QStringLiteral("1"));
    QTest::mouseClick(field.downButton(), Qt::LeftButton);
    QTest::mouseClick(field.downButton(), Qt::LeftButton);
    QCOMPARE(field.text(), QStringLiteral("-1"));
    for (QToolButton* button : {field.upButton(), field.downButton()}) {
        QVERIFY(button->autoRepeat());
        QCOMPARE(button->autoRepeatDelay(), 400);
        QCOMPARE(button->autoRepeatInterval(), 100);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
}

void WindowTest::leavingPullsWholeNumbersToBounds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("7") << "7" << "5";
    QTest::newRow("-9") << "-9" << "-5";
    QTest::newRow("+12") << "+12" << "5";
    QTest::newRow("many digits") << "-123456789012345678901234567890" << "-5";
    QTest::newRow("within") << "-3" << "-3";
    QTest::newRow("fraction") << "0.5" << "0.5";
    QTest::newRow("fraction beyond") << "7.5" << "7.5";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("lone sign") << "-" << "-";
}

void WindowTest::leavingPullsWholeNumbersToBounds()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    Window window;
    window.create();
    QVERIFY(window.showActive());
    TSpinField* s1 = window.field("s1");
    s1->setFocus();
    QTRY_VERIFY(s1->editor()->hasFocus());
    s1->editor()->selectAll();
    QTest::keyClick(s1->editor(), Qt::Key_Delete);
    QTest::keyClicks(s1->editor(), typed);
    QCOMPARE(s1->text(), typed);
    QTest::keyClick(s1->editor(), Qt::Key_Tab);
    QVERIFY(window.field("s2")->editor()->hasFocus());
    QCOMPARE(s1->text(), expected);
}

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

void WindowTest::logIsReadableAndFollowsNewestLine()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    // Forty one-point tracks, every save cancelled: 41 lines, more than the log shows.
    writeTrackFile(window.path("many.cld"), std::vector<std::vector<Point>>(40, {{419000000, 143600000}}));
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

void WindowTest::startLoadsSettingsAndSavesThemAtOnce_data()
{
    QTest::addColumn<QByteArray>("before");  // config.ini before the start; empty: none
    QTest::addColumn<QString>("ns");
    QTest::addColumn<QString>("we");

    QTest::newRow("first start") << QByteArray() << "-0.01" << "-0.01";
    QTest::newRow("only W,E") << QByteArray("[CONFIG]\r\nW,E=0.5\r\n") << "-0.01" << "0.5";
    QTest::newRow("both, not numbers") << QByteArray("[CONFIG]\r\nN,S=abc\r\nW,E=2\r\n") << "abc" << "2";
}

void WindowTest::startLoadsSettingsAndSavesThemAtOnce()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, ns);
    QFETCH(QString, we);

    Window window;
    if (!before.isEmpty()) std::ofstream(window.settings(), std::ios::binary) << before.toStdString();
    window.create();
    QVERIFY(window.messages.shown.empty());
    QCOMPARE(window.field("s1")->text(), ns);
    QCOMPARE(window.field("s2")->text(), we);
    const std::string saved = contents(window.settings());
    QVERIFY2(saved.find("[CONFIG]") != std::string::npos, saved.c_str());
    QVERIFY2(saved.find("N,S=" + ns.toStdString() + "\r\n") != std::string::npos, saved.c_str());
    QVERIFY2(saved.find("W,E=" + we.toStdString() + "\r\n") != std::string::npos, saved.c_str());
}

void WindowTest::startWhereSettingsCannotBeWritten_data()
{
    QTest::addColumn<bool>("folderAsFile");

    QTest::newRow("a folder where config.ini must be") << false;
    QTest::newRow("a file where its folder must be") << true;
}

void WindowTest::startWhereSettingsCannotBeWritten()
{
    QFETCH(bool, folderAsFile);

    Window window;
    window.blockSettings(folderAsFile);
    window.create();
    QCOMPARE(window.messages.shown.size(), std::size_t(1));
    const auto& box = window.messages.shown.front();
    QCOMPARE(box.kind, MessageBoxes::Kind::Error);
    QCOMPARE(box.caption, title());
    QCOMPARE(box.text,
             QStringLiteral("Unable to write to %1.").arg(QString::fromStdString(window.settings().string())));
    QVERIFY(!window.form->isVisible());  // shown before the window

    // The program runs on with the defaults.
    QVERIFY(window.show());
    QCOMPARE(window.field("s1")->text(), QStringLiteral("-0.01"));
    QCOMPARE(window.field("s2")->text(), QStringLiteral("-0.01"));
    writeTrackFile(window.path("one.cld"), {{{419000000, 143600000}}});
    window.save.answers = {window.text("one")};
    window.convert(window.path("one.cld"));
    QCOMPARE(window.messages.shown.size(), std::size_t(1));
    QVERIFY(contents(window.path("one.kml")).find(kFirstPointLine) != std::string::npos);
}

void WindowTest::wholeRunThroughTheDialogs()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    // Track 1: two points; track 2: empty; track 3: one point; track 4: one point.
    writeTrackFile(window.path("walk.cld"),
                   {{{419000000, 143600000}, {0, 0}}, {}, {{419003600, 143603600}}, {{419000000, 143600000}}});
    window.save.answers = {window.text("first"), std::nullopt, window.text("fourth")};
    window.convert(window.path("walk.cld"));

    QCOMPARE(window.logLines(), QStringList({QStringLiteral("轨迹个数：4"), QStringLiteral("1号轨迹点数：2"),
                                             QStringLiteral("3号轨迹点数：1"), QStringLiteral("4号轨迹点数：1")}));
    QCOMPARE(window.open.filters, QStringList{QStringLiteral("KLD files (*.cld)")});
    QCOMPARE(window.save.filters, QStringList(3, QStringLiteral("google earth files (*.kml)")));
    // Each save dialog offers the last chosen name; a cancelled one keeps it.
    QCOMPARE(window.save.offered, QStringList({QString(), window.text("first"), window.text("first")}));
    QVERIFY(window.messages.shown.empty());

    const std::string first = contents(window.path("first.kml"));
    QVERIFY(first.find(kFirstPointLine) != std::string::npos);
    QVERIFY(first.find("-0.097497247159481,-0.0630394741892815,0 ") != std::string::npos);
    QVERIFY(!fs::exists(window.path("first.kml.kml")));
    QVERIFY(contents(window.path("fourth.kml")).find(kFirstPointLine) != std::string::npos);
    QCOMPARE(std::distance(fs::directory_iterator(window.path("")), fs::directory_iterator()), 4);  // + cld, program

    // The next run's open dialog offers the file of this one.
    window.open.answers.push_back(std::nullopt);
    QTest::mouseClick(window.button(), Qt::LeftButton);
    QCOMPARE(window.open.offered.back(), QString::fromStdString(window.path("walk.cld").string()));
}

void WindowTest::cancellingTheOpenDialogChangesNothing()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    writeTrackFile(window.path("one.cld"), {{{419000000, 143600000}}});
    window.save.answers = {window.text("one")};
    window.convert(window.path("one.cld"));
    const QString log = window.log()->toPlainText();
    const std::string document = contents(window.path("one.kml"));

    window.open.answers.push_back(std::nullopt);
    QTest::mouseClick(window.button(), Qt::LeftButton);
    QCOMPARE(window.open.offered.size(), 2);
    QCOMPARE(window.log()->toPlainText(), log);
    QCOMPARE(window.save.offered.size(), 1);
    QCOMPARE(contents(window.path("one.kml")), document);
    QVERIFY(window.messages.shown.empty());
}

void WindowTest::overwriteIsAskedForTheFinalFileName_data()
{
    // Two one-point tracks, the second (raw 0, 0) told apart from the first by its point line.
    QTest::addColumn<QStringList>("names");     // the save dialog's answers in turn
    QTest::addColumn<QList<bool>>("answers");   // the answers to the questions in turn
    QTest::addColumn<QStringList>("questions"); // the files asked about
    QTest::addColumn<QString>("secondFile");    // where the second track went; empty: replaced nothing

    QTest::newRow("same name, No, then another") << QStringList{"day", "day", "day2"} << QList<bool>{false}
                                                 << QStringList{"day.kml"} << "day2.kml";
    QTest::newRow("same name, Yes") << QStringList{"day", "day"} << QList<bool>{true} << QStringList{"day.kml"}
                                    << "day.kml";
    QTest::newRow("typed with .kml") << QStringList{"day", "day.kml"} << QList<bool>{true}
                                     << QStringList{"day.kml"} << "day.kml";
    QTest::newRow("No, then cancel") << QStringList{"day", "day"} << QList<bool>{false} << QStringList{"day.kml"}
                                     << "";
    QTest::newRow("other names, no question") << QStringList{"day", "Day.KML.kml"} << QList<bool>{}
                                              << QStringList{} << "Day.KML.kml";
}

void WindowTest::overwriteIsAskedForTheFinalFileName()
{
    QFETCH(QStringList, names);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QString, secondFile);

    Window window;
    window.create();
    QVERIFY(window.show());
    writeTrackFile(window.path("two.cld"), {{{419000000, 143600000}}, {{0, 0}}});
    for (const QString& name : names) window.save.answers.push_back(window.folder.filePath(name));
    window.messages.answers.assign(answers.begin(), answers.end());
    window.convert(window.path("two.cld"));

    QStringList asked;
    for (const QString& file : questions)
        asked << title() + u'|' + QDir::toNativeSeparators(window.folder.filePath(file)) +
                     QStringLiteral(" already exists. Replace it?");
    QCOMPARE(window.messages.questions, asked);
    QVERIFY(window.messages.shown.empty());
    // After a No the dialog comes back offering the name refused.
    if (!answers.isEmpty() && !answers.front()) QCOMPARE(window.save.offered.at(2), window.folder.filePath(names[1]));

    const std::string secondLine = "-0.097497247159481,-0.0630394741892815,0 ";
    const std::string day = contents(window.path("day.kml"));
    const bool replaced = secondFile == QStringLiteral("day.kml");
    QCOMPARE(day.find(replaced ? secondLine : std::string(kFirstPointLine)) != std::string::npos, true);
    if (!secondFile.isEmpty() && !replaced)
        QVERIFY(contents(fs::path(window.folder.filePath(secondFile).toStdString())).find(secondLine) !=
                std::string::npos);
}

void WindowTest::failureIsShownAndWindowStaysUsable()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    writeTrackFile(window.path("one.cld"), {{{419000000, 143600000}}});
    window.field("s1")->setText(QStringLiteral("bad"));
    window.convert(window.path("one.cld"));

    QCOMPARE(window.messages.shown.size(), std::size_t(1));
    const auto& box = window.messages.shown.front();
    QCOMPARE(box.kind, MessageBoxes::Kind::Error);
    QCOMPARE(box.caption, title());
    QCOMPARE(box.text, QStringLiteral("'bad' is not a valid floating point value."));
    // What was done stays; nothing was asked for the failed track.
    QCOMPARE(window.logLines(), QStringList({QStringLiteral("轨迹个数：1"), QStringLiteral("1号轨迹点数：1")}));
    QVERIFY(window.save.offered.isEmpty());

    // A missing file fails before the log is touched.
    window.convert(window.path("missing.cld"));
    QCOMPARE(window.messages.shown.size(), std::size_t(2));
    QVERIFY(window.messages.shown.back().text.startsWith(QStringLiteral("Cannot open file ")));
    QCOMPARE(window.logLines().size(), 2);

    // The corrections are read at every run: mended, the next run converts.
    window.field("s1")->setText(QStringLiteral("-0.01"));
    window.save.answers = {window.text("one")};
    window.convert(window.path("one.cld"));
    QCOMPARE(window.messages.shown.size(), std::size_t(2));
    QVERIFY(contents(window.path("one.kml")).find(kFirstPointLine) != std::string::npos);
}

void WindowTest::errorText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter") << "Cannot create file /out/day1.kml" << "Cannot create file /out/day1.kml.";
    QTest::newRow("period") << "Stream write error." << "Stream write error.";
    QTest::newRow("quote") << "'x' is not a valid floating point value'" << "'x' is not a valid floating point value'";
    QTest::newRow("closing bracket") << "(see above)" << "(see above)";
    QTest::newRow("minus") << "ends -" << "ends -";
    QTest::newRow("slash") << "in /tmp/" << "in /tmp/.";
    QTest::newRow("digit") << "code 7" << "code 7.";
    QTest::newRow("Chinese") << QStringLiteral("轨迹") << QStringLiteral("轨迹.");
    QTest::newRow("empty") << "" << "";
}

void WindowTest::errorText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TForm1::errorText(message.toStdString()), shown);
}

void WindowTest::applicationTitle_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain") << "/usr/bin/kld2kml" << "kld2kml";
    QTest::newRow("capitals and suffix") << "C:/Tools/KLD2KML.EXE" << "Kld2kml";
    QTest::newRow("first dot") << "/opt/My.Track.Tool.exe" << "My";
    QTest::newRow("hyphens") << "/x/Kld2Kml_GUI-Tests" << "Kld2kml_gui-tests";
}

void WindowTest::applicationTitle()
{
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(TForm1::applicationTitle(executable), title);
}

void WindowTest::closeSavesThenShowsCredits()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    window.field("s1")->setText(QStringLiteral("2"));
    window.field("s2")->setText(QStringLiteral("0.5"));
    QVERIFY(window.form->close());

    QVERIFY(!window.form->isVisible());
    const std::string saved = contents(window.settings());
    QVERIFY2(saved.find("N,S=2\r\n") != std::string::npos, saved.c_str());
    QVERIFY2(saved.find("W,E=0.5\r\n") != std::string::npos, saved.c_str());
    QCOMPARE(window.messages.shown.size(), std::size_t(1));
    const auto& credits = window.messages.shown.front();
    QCOMPARE(credits.kind, MessageBoxes::Kind::Credits);
    QCOMPARE(credits.caption, title());
    QCOMPARE(credits.text.split(u'\n').size(), 4);
    QVERIFY(credits.text.contains(QStringLiteral(KLD2KML_VERSION)));
}

void WindowTest::closeWithRefusedSaveStillShowsCreditsAndCloses()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    window.blockSettings(false);
    QVERIFY(window.form->close());

    QVERIFY(!window.form->isVisible());
    QCOMPARE(window.messages.shown.size(), std::size_t(2));
    QCOMPARE(window.messages.shown[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(window.messages.shown[0].text,
             QStringLiteral("Unable to write to %1.").arg(QString::fromStdString(window.settings().string())));
    QCOMPARE(window.messages.shown[1].kind, MessageBoxes::Kind::Credits);
}

void WindowTest::sessionEndNeitherSavesNorShowsCredits()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    const std::string before = contents(window.settings());
    window.field("s1")->setText(QStringLiteral("3"));
    window.form->EndSession();

    QVERIFY(!window.form->isVisible());
    QVERIFY(window.messages.shown.empty());
    QCOMPARE(contents(window.settings()), before);
}

void WindowTest::droppingATrackFileConverts()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    writeTrackFile(window.path("dropped.cld"), {{{419000000, 143600000}}});
    window.save.answers = {window.text("dropped")};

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

    QVERIFY(!dragAndDrop(window.text("notes.txt")));
    QVERIFY(dragAndDrop(window.text("dropped.cld")));
    QVERIFY(window.open.offered.isEmpty());
    QCOMPARE(window.logLines(), QStringList({QStringLiteral("轨迹个数：1"), QStringLiteral("1号轨迹点数：1")}));
    QVERIFY(contents(window.path("dropped.kml")).find(kFirstPointLine) != std::string::npos);
    // As if chosen in the open dialog: it is offered there next.
    window.open.answers.push_back(std::nullopt);
    QTest::mouseClick(window.button(), Qt::LeftButton);
    QCOMPARE(window.open.offered, QStringList{QDir::toNativeSeparators(window.text("dropped.cld"))});
}

void WindowTest::localeChangeTakesTheNewSeparator()
{
    Window window;
    window.create();
    QVERIFY(window.show());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(window.form.get(), &change);

    QLineEdit* editor = window.field("s1")->editor();
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("-0.,01"));
    QCOMPARE(editor->text(), QStringLiteral("-0,01"));
    window.field("s2")->setText(QStringLiteral("-0,01"));

    writeTrackFile(window.path("one.cld"), {{{419000000, 143600000}}});
    window.save.answers = {window.text("one")};
    window.convert(window.path("one.cld"));
    QVERIFY(window.messages.shown.empty());
    QVERIFY(contents(window.path("one.kml")).find(kFirstPointLine) != std::string::npos);
}

void WindowTest::qtFileDialogsGiveTheTypedFullPath_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("typed");  // in the folder; empty: cancel
    QTest::addColumn<bool>("existing");

    QTest::newRow("open, a name that does not exist") << false << "missing.cld" << false;
    QTest::newRow("open, cancelled") << false << "" << false;
    QTest::newRow("save, new name") << true << "day1" << false;
    // The dialog asks nothing itself: the window asks about the file it will write.
    QTest::newRow("save, existing name") << true << "day1.kml" << true;
}

void WindowTest::qtFileDialogsGiveTheTypedFullPath()
{
    QFETCH(bool, save);
    QFETCH(QString, typed);
    QFETCH(bool, existing);

    QTemporaryDir folder;
    const QString file = folder.filePath(typed);
    if (existing) std::ofstream(file.toStdString()) << "kept";
    QtOpenDialog openDialog;
    QtSaveDialog saveDialog;
    FileDialog& dialog = save ? static_cast<FileDialog&>(saveDialog) : openDialog;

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
        // A question or refusal of the dialog's own is noted, and the dialog left.
        whenOpen<QMessageBox>(
            [&questions, shown](QMessageBox* box) {
                questions << box->text();
                box->reject();
                QTimer::singleShot(0, shown, [shown] { shown->reject(); });
            },
            shown);
        QTest::keyClick(name, Qt::Key_Return);
        if (shown->isVisible()) shown->reject();
    });
    const auto chosen = dialog.execute(nullptr, QStringLiteral("KLD files (*.cld)"), folder.filePath("x.cld"));
    QCOMPARE(filterShown, QStringLiteral("KLD files (*.cld)"));
    QCOMPARE(questions, QStringList());
    QCOMPARE(chosen.has_value(), !typed.isEmpty());
    if (chosen) QCOMPARE(*chosen, file);
    QVERIFY(!QApplication::activeModalWidget());
}

void WindowTest::qtMessageBoxes()
{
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
        offCentre = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    boxes.show(nullptr, MessageBoxes::Kind::Credits, QStringLiteral("Kld2kml"), TForm1::creditsText());
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(text, TForm1::creditsText());
    QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));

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
