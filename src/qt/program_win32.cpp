#include <QCoreApplication>
#include <QStringList>

#include "program_platform.h"
#include "qt_seams.h"
#include "window_arguments.h"

std::vector<std::filesystem::path> programWords(int, char**)
{
    std::vector<std::filesystem::path> words;
    if (QCoreApplication::instance()) {
        // The toolkit's own options are taken out of its list.
        const QStringList arguments = QCoreApplication::arguments();
        for (qsizetype i = 1; i < arguments.size(); ++i) words.push_back(qtPath(arguments[i]));
        return words;
    }
    // Before the toolkit starts: the wide command line, not the narrow words
    // in the ANSI code page.
    return kld2kml::form::windowWords();
}

std::optional<std::string> missingDisplay()
{
    // A Windows desktop is always there to show the window on.
    return std::nullopt;
}

std::string_view startHint()
{
    return {};
}

void writeFailuresAsErrors() {}
