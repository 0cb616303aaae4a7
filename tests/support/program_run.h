#pragma once

// A program of this build run as a user runs it, or any code run in a child process, its output caught.

// Without a shell: the program's words as UTF-8, in a working folder, with
// extra environment variables, its standard error caught whole, and its
// standard output caught whole or, to see how it fares, somewhere that takes
// no text. On POSIX systems a set-up step can run in the child before the
// program starts (limits, namespaces), and any code can run in a child of its
// own with its output caught the same way.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "test_support.h"

namespace kld2kml::test {

struct ProgramOutcome {
    int status;  // the exit status; -1 when the program did not end by itself
    int signal;  // the signal that ended it; 0 when it ended by itself (always on Windows)
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Where the program's standard output goes: caught whole, or somewhere that
// takes no text: a full disk where the system has one (on Windows a handle
// open for reading only), or a closed stream. Only caught output is in the outcome.
enum class Output { Caught, Unwritable, Closed };

// How a program is started, besides its words and working folder.
struct RunOptions {
    Environment environment{};  // set over this program's own
    Output output = Output::Caught;
#ifndef _WIN32
    // Run in the child just before it becomes the program, its output and
    // environment already in place: to set limits, enter namespaces, unset
    // variables. It may end the child itself (_exit) to say it could not.
    std::function<void()> setUp{};
#endif
};

#ifdef _WIN32
// One word of a Windows command line, quoted so that the C runtime's (and
// CommandLineToArgvW's) splitting gives it back unchanged.
inline std::wstring commandLineWord(const std::wstring& word)
{
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

inline ProgramOutcome runProgram(const std::filesystem::path& program, const std::vector<std::string>& words,
                                 const std::filesystem::path& folder, const RunOptions& options = {})
{
    const Environment& environment = options.environment;
    const Output output = options.output;
    std::wstring commandLine = commandLineWord(program.native());
    for (const auto& word : words) commandLine += L" " + commandLineWord(utf8Path(word).native());

    std::wstring block;
    if (const auto strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry; entry += std::wcslen(entry) + 1) {
            const std::wstring text = entry;
            bool replaced = false;
            for (const auto& [name, value] : environment)
                replaced |= _wcsnicmp(text.c_str(), (utf8Path(name).native() + L"=").c_str(), name.size() + 1) == 0;
            if (!replaced) block += text + L'\0';
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : environment)
        block += utf8Path(name).native() + L"=" + utf8Path(value).native() + L'\0';
    block += L'\0';

    const auto outFile = folder / ".stdout";
    const auto errFile = folder / ".stderr";
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto create = [&](const std::filesystem::path& file) {
        return CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE out = INVALID_HANDLE_VALUE;
    if (output == Output::Caught) {
        out = create(outFile);
    } else if (output == Output::Unwritable) {
        writeFile(outFile, "");
        out = CreateFileW(outFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    HANDLE err = create(errFile);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // Detached: a console of the child's own would hold the output files open after it ends.
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, block.data(), folder.c_str(),
                                        &startup, &process);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    CloseHandle(err);
    int status = -1;
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) status = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    ProgramOutcome outcome{status, 0, output == Output::Caught ? contentsOf(outFile) : "", contentsOf(errFile)};
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return outcome;
}
#else
// Runs `body` in a child process of this one, its standard error, and its
// standard output as `output` says, in files of `folder` until it ends. The
// body ends the child itself (an exec, _exit) or returns to end it with 0.
inline ProgramOutcome runInChild(const std::filesystem::path& folder, const std::function<void()>& body,
                                 Output output = Output::Caught)
{
    const auto outFile = folder / ".stdout";
    const auto errFile = folder / ".stderr";
    // What this program has yet to write must not be written by the child too.
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return {-1, 0, "", "no child process could be started"};
    if (child == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = output == Output::Caught       ? ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                        : output == Output::Unwritable ? ::open("/dev/full", O_WRONLY)
                                                       : -1;
        if (err < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        // Closed only once every file is open, so that none of them takes its place.
        if (output == Output::Closed)
            ::close(1);
        else if (out < 0 || ::dup2(out, 1) < 0)
            ::_exit(127);
        body();
        std::fflush(nullptr);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ProgramOutcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0,
                           output == Output::Caught ? contentsOf(outFile) : "", contentsOf(errFile)};
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return outcome;
}

inline ProgramOutcome runProgram(const std::filesystem::path& program, const std::vector<std::string>& words,
                                 const std::filesystem::path& folder, const RunOptions& options = {})
{
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> pointers;
    for (auto& word : argv) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return runInChild(
        folder,
        [&] {
            if (::chdir(folder.c_str()) != 0) ::_exit(127);
            for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
            if (options.setUp) options.setUp();
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        },
        options.output);
}
#endif

}  // namespace kld2kml::test
