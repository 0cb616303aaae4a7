#include <windows.h>

#include <shellapi.h>

#include <QCoreApplication>
#include <QStringList>

#include "program_platform.h"
#include "qt_seams.h"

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
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split) return words;
    for (int i = 1; i < count; ++i) words.emplace_back(split[i]);
    LocalFree(split);
    return words;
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
