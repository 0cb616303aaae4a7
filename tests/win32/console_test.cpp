// kld2kml-cli.exe in a console window, as Explorer starts it (a console of its
// own) and as a Command Prompt does (a console shared with its starter), and
// the resources it carries.
//
// The test makes each console itself and keeps handles to its input and its
// screen. For a console of the program's own it leaves the console before the
// program (made suspended) starts, so that the program is alone in it, and
// reads and types through the handles it kept.

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "program_run.h"
#include "text/path_text.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kld2kml::test::kFirstPoint;
using kld2kml::test::TemporaryFolder;
using kld2kml::test::TrackFileBuilder;

const fs::path kProgram = kld2kml::test::utf8Path(KLD2KML_CLI);
const std::wstring kOneTrack = L"轨迹个数：1";
constexpr std::wstring_view kPrompt = L"Press a key to close this window.";
constexpr auto kPatience = std::chrono::seconds(20);

std::string text(const std::wstring& wide)
{
    return kld2kml::pathText(fs::path(wide));
}

// How the program is given its console.
enum class Start {
    OwnConsole,     // alone in a new console, as from Explorer
    SharedConsole,  // in the console of the process that starts it, as from a Command Prompt
    OwnRedirected,  // alone in a new console, its output going to a file
};

struct Handle {
    HANDLE value = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : value(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (value) CloseHandle(value);
    }
};

// kld2kml-cli.exe started with `words` in `folder`, in a console the test made.
class ConsoleRun {
public:
    ConsoleRun(Start start, const std::vector<std::wstring>& words, const fs::path& folder)
        : input_(GetStdHandle(STD_INPUT_HANDLE)), output_(GetStdHandle(STD_OUTPUT_HANDLE)),
          error_(GetStdHandle(STD_ERROR_HANDLE))
    {
        FreeConsole();
        if (!AllocConsole()) return;
        attached_ = true;
        consoleInput_.value = open(L"CONIN$");
        consoleScreen_.value = open(L"CONOUT$");

        std::wstring commandLine = kld2kml::test::commandLineWord(kProgram.native());
        for (const auto& word : words) commandLine += L" " + kld2kml::test::commandLineWord(word);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        BOOL inherit = FALSE;
        if (start == Start::OwnRedirected) {
            SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
            redirected_.value = CreateFileW((folder / "output.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            SetHandleInformation(consoleInput_.value, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = consoleInput_.value;
            startup.hStdOutput = redirected_.value;
            startup.hStdError = redirected_.value;
            inherit = TRUE;
        }
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(kProgram.c_str(), commandLine.data(), nullptr, nullptr, inherit, CREATE_SUSPENDED, nullptr,
                            folder.c_str(), &startup, &process))
            return;
        process_.value = process.hProcess;
        const Handle thread(process.hThread);
        if (start != Start::SharedConsole) leaveConsole();
        ResumeThread(thread.value);
    }
    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;
    ~ConsoleRun()
    {
        if (process_.value && WaitForSingleObject(process_.value, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.value, 99);
        leaveConsole();
    }

    bool started() const { return process_.value != nullptr && consoleScreen_.value != nullptr; }

    // The screen's rows, their trailing blanks cut, one line each.
    std::wstring screen() const
    {
        CONSOLE_SCREEN_BUFFER_INFO buffer{};
        if (!GetConsoleScreenBufferInfo(consoleScreen_.value, &buffer)) return {};
        std::wstring text;
        std::wstring row(static_cast<std::size_t>(buffer.dwSize.X), L' ');
        for (SHORT y = 0; y <= buffer.dwCursorPosition.Y && y < buffer.dwSize.Y; ++y) {
            DWORD read = 0;
            ReadConsoleOutputCharacterW(consoleScreen_.value, row.data(), static_cast<DWORD>(row.size()), {0, y},
                                        &read);
            std::wstring line = row.substr(0, read);
            line.erase(line.find_last_not_of(L' ') + 1);
            text += line + L'\n';
        }
        return text;
    }
    // Waits until the screen shows `text`.
    bool shows(std::wstring_view text) const
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (screen().find(text) == std::wstring::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // A key pressed on the console's window: down, and up unless `held`.
    void press(WORD key, wchar_t character, bool release = true)
    {
        INPUT_RECORD records[2]{};
        for (auto& record : records) {
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.wVirtualKeyCode = key;
            record.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
            record.Event.KeyEvent.uChar.UnicodeChar = character;
        }
        records[0].Event.KeyEvent.bKeyDown = TRUE;
        DWORD written = 0;
        WriteConsoleInputW(consoleInput_.value, records, release ? 2 : 1, &written);
    }
    // The key events written and not read.
    DWORD unreadInput() const
    {
        DWORD events = 0;
        GetNumberOfConsoleInputEvents(consoleInput_.value, &events);
        return events;
    }
    // The exit status once the program has ended; nullopt while it runs on.
    std::optional<DWORD> status() const
    {
        if (WaitForSingleObject(process_.value, static_cast<DWORD>(kPatience / std::chrono::milliseconds(1))) !=
            WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.value, &code);
        return code;
    }
    bool running() const { return WaitForSingleObject(process_.value, 0) == WAIT_TIMEOUT; }

private:
    static HANDLE open(const wchar_t* name)
    {
        return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }
    void leaveConsole()
    {
        if (!attached_) return;
        FreeConsole();
        attached_ = false;
        // The test's own output goes where it went before.
        SetStdHandle(STD_INPUT_HANDLE, input_);
        SetStdHandle(STD_OUTPUT_HANDLE, output_);
        SetStdHandle(STD_ERROR_HANDLE, error_);
    }

    HANDLE input_;
    HANDLE output_;
    HANDLE error_;
    bool attached_ = false;
    Handle consoleInput_;
    Handle consoleScreen_;
    Handle redirected_;
    Handle process_;
};

struct ConsoleCase {
    const char* name;
    Start start;
    std::vector<std::wstring> words;
    std::wstring shown;    // on the screen (or in the file the output goes to) once the run is over
    const char* document;  // the document written, or none
    bool heldOpen;
    DWORD status;
};

void PrintTo(const ConsoleCase& c, std::ostream* out)
{
    *out << c.name;
}

class Console : public testing::TestWithParam<ConsoleCase> {
protected:
    void SetUp() override { TrackFileBuilder(1).slot({kFirstPoint}).writeTo(folder / "walk.cld"); }
    TemporaryFolder folder;
};

TEST_P(Console, OnlyAConsoleOfItsOwnIsHeldOpenUntilAKeyIsPressed)
{
    const ConsoleCase& c = GetParam();
    ConsoleRun run(c.start, c.words, folder.path());
    ASSERT_TRUE(run.started());
    if (c.heldOpen) {
        ASSERT_TRUE(run.shows(kPrompt)) << text(run.screen());
        EXPECT_NE(run.screen().find(c.shown), std::wstring::npos) << text(run.screen());
        EXPECT_TRUE(run.running());
        // Shift alone does not close the window; the next key does, and it is read.
        run.press(VK_SHIFT, 0);
        run.press('X', L'x', false);
        const auto status = run.status();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, c.status);
        EXPECT_EQ(run.unreadInput(), 0u);
    } else {
        const auto status = run.status();
        ASSERT_TRUE(status.has_value()) << "waits: " << text(run.screen());
        EXPECT_EQ(*status, c.status);
        const std::wstring shown =
            c.start == Start::OwnRedirected
                ? kld2kml::test::utf8Path(kld2kml::test::contentsOf(folder / "output.txt")).native()
                : run.screen();
        EXPECT_NE(shown.find(c.shown), std::wstring::npos) << text(shown);
        EXPECT_EQ(run.screen().find(kPrompt), std::wstring::npos);
    }
    if (c.document)
        EXPECT_TRUE(fs::exists(folder / c.document)) << c.document;
    else
        EXPECT_EQ(folder.names(), std::vector<std::string>{"walk.cld"});
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Console,
    testing::Values(
        // A double-click: no words, so its help.
        ConsoleCase{"DoubleClickShowsTheHelp", Start::OwnConsole, {}, L"Usage:", nullptr, true, 0},
        // Files dropped onto its icon: the run's log stays to be read, its status is kept.
        ConsoleCase{"DroppedFileIsConverted", Start::OwnConsole, {L"walk.cld"}, kOneTrack, "walk-1.kml", true, 0},
        ConsoleCase{
            "FailedRunKeepsItsStatus", Start::OwnConsole, {L"missing.cld"}, L"Cannot open file", nullptr, true, 1},
        // Started from a Command Prompt, it ends at once; without words it is a usage error.
        ConsoleCase{"SharedConsoleIsNotHeld", Start::SharedConsole, {}, L"Usage:", nullptr, false, 2},
        ConsoleCase{
            "SharedConsoleRunIsNotHeld", Start::SharedConsole, {L"walk.cld"}, kOneTrack, "walk-1.kml", false, 0},
        // Its output elsewhere, nothing shows in the window, so nothing holds it.
        ConsoleCase{
            "RedirectedOutputIsNotHeld", Start::OwnRedirected, {L"walk.cld"}, kOneTrack, "walk-1.kml", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The resources ----------------------------------------------------------------

class Resources : public testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryExW(kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override
    {
        if (module_) FreeLibrary(module_);
    }
    std::string resource(const wchar_t* type, const wchar_t* name) const
    {
        const HRSRC found = FindResourceW(module_, name, type);
        if (!found) return {};
        const HGLOBAL loaded = LoadResource(module_, found);
        return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module_, found)};
    }
    HMODULE module_ = nullptr;
};

TEST_F(Resources, VersionIsTheProjectsAndNamesTheProgram)
{
    DWORD ignored = 0;
    std::vector<char> block(GetFileVersionInfoSizeW(kProgram.c_str(), &ignored));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(GetFileVersionInfoW(kProgram.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    const auto text = [&](const wchar_t* key) {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
            return std::wstring();
        return std::wstring(value);
    };
    const std::wstring version = kld2kml::test::utf8Path(KLD2KML_VERSION).native();
    EXPECT_EQ(text(L"FileVersion"), version);
    EXPECT_EQ(text(L"ProductVersion"), version);
    EXPECT_EQ(text(L"OriginalFilename"), L"kld2kml-cli.exe");
    EXPECT_EQ(text(L"ProductName"), L"kld2kml");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, version);
}

TEST_F(Resources, ManifestAsksForLongPathsAndNamesTheSupportedSystems)
{
    const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty());
    const auto has = [&](const char* text) { return manifest.find(text) != std::string::npos; };
    EXPECT_TRUE(
        has("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>"));
    EXPECT_TRUE(has("requestedExecutionLevel level=\"asInvoker\""));
    for (const char* system : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                               "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_TRUE(has(system)) << system;
    // The wide API throughout: no code page asked for.
    EXPECT_FALSE(has("activeCodePage"));
}

TEST_F(Resources, IconIsTheWindowsIcon)
{
    const std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), 6u);
    // The group's image count, as the .ico file's header has it.
    const std::string file = kld2kml::test::contentsOf(kld2kml::test::utf8Path(KLD2KML_ICON_FILE));
    ASSERT_GE(file.size(), 6u);
    EXPECT_EQ(group.substr(4, 2), file.substr(4, 2));
    const auto icon = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
    if (icon) DestroyIcon(icon);
}

}  // namespace
