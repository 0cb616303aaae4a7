// The window's program run as the user runs it, before any window is made:
// --help and --version need no display, and without one it says so and ends
// with exit status 1 rather than the toolkit's abort.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "window_arguments.h"

namespace {

// A display number no X server answers on.
constexpr auto kDeadDisplay = ":7319";

// Builds the QString from the bytes and the length of `text`, read as UTF-8, so the conversion
// does not stop at a zero byte inside it.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void answersBeforeTheToolkitStarts_data();
    void answersBeforeTheToolkitStarts();
    void aFailedWriteOfTheHelpIsExitOne();
};

// Each row is one run of the program in a process of its own. The rows expect exit status 0 for
// --help and --version, 1 when there is no display or the toolkit cannot show the window, and 2
// for an unknown option. Standard error is checked in pieces, each only for being contained, so a
// row names the parts of a message without fixing the toolkit's words between them.
void ProgramTest::answersBeforeTheToolkitStarts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");  // NAME=value set, on top of no display at all
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");    // standard output begins with it
    QTest::addColumn<QStringList>("told");  // standard error holds each

    const QString help = QStringLiteral("Usage: kld2kml [--help] [--version] [--] [FILE.cld]...\n");
    const QString version = fromUtf8(kld2kml::form::windowVersion());
    const QString hint = QStringLiteral("\nTo start it on a virtual display: xvfb-run -a kld2kml [FILE.cld]...\n");
    const QString noDisplay = QStringLiteral(
        "kld2kml: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    const QString cannotShow = QStringLiteral("kld2kml: the window cannot be shown: ");

    QTest::newRow("help, no display") << QStringList{"--help"} << QStringList{} << 0 << help << QStringList{};
    QTest::newRow("version, no display") << QStringList{"--version"} << QStringList{} << 0 << version << QStringList{};
    // --help is answered even with toolkit options and a file name before it and no display set.
    QTest::newRow("help after the toolkit's options and a file")
        << QStringList{"-platform", "offscreen", "walk.cld", "--help"} << QStringList{} << 0 << help << QStringList{};
    // The hint follows the message directly, so the two make one piece; where the toolkit itself
    // fails, as in the next two rows, its own words come between them and they are separate
    // pieces.
    QTest::newRow("no display") << QStringList{} << QStringList{} << 1 << QString() << QStringList{noDisplay + hint};
    QTest::newRow("no display, a file given")
        << QStringList{"walk.cld"} << QStringList{} << 1 << QString() << QStringList{noDisplay + hint};
    QTest::newRow("empty display variables") << QStringList{} << QStringList{"DISPLAY=", "WAYLAND_DISPLAY="} << 1
                                             << QString() << QStringList{noDisplay + hint};
    QTest::newRow("a display nobody serves")
        << QStringList{"walk.cld"} << QStringList{QStringLiteral("DISPLAY=") + kDeadDisplay} << 1 << QString()
        << QStringList{QStringLiteral("could not connect to display ") + kDeadDisplay, cannotShow, hint};
    QTest::newRow("a platform plugin that is not there")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=nonesuch"} << 1 << QString()
        << QStringList{QStringLiteral("\"nonesuch\""), cannotShow, hint};
    // The offscreen platform lets the toolkit start, so the option is refused by the program's own
    // parsing, with exit status 2.
    QTest::newRow("an unknown option, once the toolkit has started")
        << QStringList{"--ns", "0"} << QStringList{"QT_QPA_PLATFORM=offscreen"} << 2 << QString()
        << QStringList{fromUtf8(
               kld2kml::form::wrongUsageText("unknown option '--ns' (put -- before file names that start with '-')"))};
}

// The display variables and QT_QPA_PLATFORM are taken out of the inherited environment, so only
// the row's settings can give a display. HOME and XDG_CONFIG_HOME point at a fresh temporary
// folder, and the program runs in it. Anything the program writes for the user lands there, and
// the last check can find it.
void ProgramTest::answersBeforeTheToolkitStarts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QStringList, told);

    QTemporaryDir home;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        variables.remove(QString::fromLatin1(name));
    variables.insert(QStringLiteral("HOME"), home.path());
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    // Each setting is split at its first '=': "DISPLAY=" sets DISPLAY to an empty text rather than
    // leaving it unset, which the row of empty display variables needs.
    for (const QString& setting : environment) variables.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));

    QProcess program;
    program.setProcessEnvironment(variables);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(KLD2KML_WINDOW_PROGRAM), arguments);
    QVERIFY(program.waitForStarted());
    // Waits up to a minute; a run that has not ended by then fails the test.
    QVERIFY(program.waitForFinished(60000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(QString::number(program.exitCode()) + u'\n' + err));
    // With no expected output the program must write nothing at all; otherwise only the start of
    // the output is compared, so whatever follows the version text is allowed.
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
    for (const QString& part : told) QVERIFY2(err.contains(part), qPrintable(err));
    if (told.isEmpty()) QVERIFY2(err.isEmpty(), qPrintable(err));
    // Nothing was made in the user's place: no settings before a window.
    QVERIFY(QDir(home.path()).isEmpty());
}

// On Linux every write to /dev/full fails, so the program cannot write its help or version text.
// The test needs exit status 1 and the write error named on standard error, not the status 0 of a
// normal answer.
void ProgramTest::aFailedWriteOfTheHelpIsExitOne()
{
    for (const char* asked : {"--help", "--version"}) {
        QProcess program;
        program.setStandardOutputFile(QStringLiteral("/dev/full"));
        program.start(QStringLiteral(KLD2KML_WINDOW_PROGRAM), {QString::fromLatin1(asked)});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(QString::fromUtf8(program.readAllStandardError()).startsWith(u"kld2kml: write error: "));
    }
}

// The test process itself needs no display: it only starts the program and reads what it writes.
QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test.moc"
