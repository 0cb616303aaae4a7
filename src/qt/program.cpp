// kld2kml: the window that turns KLD track files into KML documents.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTranslator>
#include <QtGlobal>

#include "main.h"
#include "program_platform.h"
#include "qt_seams.h"
#include "settings/settings.h"
#include "toolkit_language.h"
#include "window_arguments.h"

namespace {

using kld2kml::form::WindowRequest;

// Writes `text` to `stream` whole: false when it could not be written or flushed.
bool print(std::FILE* stream, std::string_view text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written && !std::ferror(stream);
}

// A text asked for on the command line, on standard output; exit status 1
// and the reason on standard error when it cannot be written.
int answer(std::string_view text)
{
    if (print(stdout, text)) return 0;
    const int error = errno;
    print(stderr, "kld2kml: write error: " + std::generic_category().message(error) + "\n");
    return 1;
}

// The window cannot be shown: why, and how to start it, on standard error.
int cannotShow(const std::string& reason)
{
    std::string text = "kld2kml: " + reason + "\n";
    if (const std::string_view hint = startHint(); !hint.empty()) text.append(hint).append("\n");
    print(stderr, text);
    return 1;
}

// The toolkit's messages while it starts. Its fatal one (no platform plugin
// could be started: no display reachable, no plugin installed) ends the
// program with exit status 1 rather than an abort; the others go to standard
// error as usual, telling why.
void startMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        print(stderr, qFormatLogMessage(type, context, message).toStdString() + "\n");
        return;
    }
    cannotShow("the window cannot be shown: " + message.section(u'\n', 0, 0).toStdString());
    // Nothing is made yet that needs its end: the program ends here.
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    writeFailuresAsErrors();
    // --help and --version are answered before the toolkit starts, so they
    // need no display.
    const WindowRequest asked = kld2kml::form::windowRequest(programWords(argc, argv));
    if (asked.kind == WindowRequest::Kind::Help) return answer(kld2kml::form::windowHelp(kld2kml::settingsFile()));
    if (asked.kind == WindowRequest::Kind::Version) return answer(kld2kml::form::windowVersion());
    if (const auto missing = missingDisplay()) return cannotShow(*missing);

    qInstallMessageHandler(startMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(nullptr);

    // The words again, without the toolkit's own options (-platform, -style …).
    const WindowRequest given = kld2kml::form::windowRequest(programWords(argc, argv));
    if (given.kind == WindowRequest::Kind::Wrong) {
        print(stderr, kld2kml::form::wrongUsageText(given.wrong));
        return 2;
    }

    // Qt's own words (the file dialogs, the message boxes' buttons) in the
    // user's language, where Qt has them.
    QTranslator toolkitWords;
    installToolkitTranslation(toolkitWords);

    QtOpenDialog openDialog;
    QtSaveDialog saveDialog;
    QtMessageBoxes messages;
    kld2kml::DesktopOpener pages;
    TForm1 Form1({openDialog, saveDialog, messages, kld2kml::settingsFile(), userUiLanguage(), pages});
    Form1.convertWhenShown(given.files);
    Form1.show();
    return QApplication::exec();
}
