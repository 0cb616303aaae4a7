// kld2kml.exe itself, started with words as Explorer and a Command Prompt
// start it, on the display the test command starts: its help, version and
// usage boxes, and files given to it, found as the real windows it shows.
// The program runs from a copy in a folder of its own, where it keeps its
// settings.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "main.h"
#include "program_run.h"
#include "test_support.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;
using kld2kml::test::kFirstPoint;
using kld2kml::test::TemporaryFolder;
using kld2kml::test::TrackFileBuilder;

constexpr auto kPatience = std::chrono::seconds(20);
// The id of a message box's text.
constexpr int kBoxText = 0xFFFF;

std::wstring classOf(HWND window)
{
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    return name;
}

// A control's text, asked of the program that shows it (GetWindowText would
// give only what the system keeps of another program's windows).
std::wstring textOf(HWND control)
{
    std::wstring text(4096, L'\0');
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_BLOCK, 5000,
                             &length))
        return {};
    text.resize(length);
    return text;
}

// A copy of kld2kml.exe started with `words`, and the windows it shows.
class WindowProgram {
public:
    WindowProgram(const fs::path& folder, const std::vector<std::wstring>& words)
    {
        const fs::path program = folder / "program" / "kld2kml.exe";
        fs::create_directories(program.parent_path());
        fs::copy_file(kld2kml::test::utf8Path(KLD2KML_WINDOW), program);
        std::wstring commandLine = kld2kml::test::commandLineWord(program.native());
        for (const auto& word : words) commandLine += L" " + kld2kml::test::commandLineWord(word);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                            &startup, &process))
            return;
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        id_ = process.dwProcessId;
    }
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;
    ~WindowProgram()
    {
        if (!process_) return;
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
        WaitForSingleObject(process_, INFINITE);
        CloseHandle(process_);
    }

    bool started() const { return process_ != nullptr; }

    // A shown top-level window of the program with this class and caption.
    HWND find(const std::wstring& windowClass, const std::wstring& caption) const
    {
        struct Search {
            DWORD id;
            const std::wstring& windowClass;
            const std::wstring& caption;
            HWND found;
        } search{id_, windowClass, caption, nullptr};
        EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(parameter);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner != s.id || !IsWindowVisible(window) || classOf(window) != s.windowClass ||
                    windowText(window) != s.caption)
                    return TRUE;
                s.found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // Waits for such a window.
    HWND await(const std::wstring& windowClass, const std::wstring& caption) const
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        HWND found = nullptr;
        while (!(found = find(windowClass, caption)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return found;
    }
    // The exit status once the program has ended by itself.
    std::optional<DWORD> status() const
    {
        if (WaitForSingleObject(process_, static_cast<DWORD>(kPatience / std::chrono::milliseconds(1))) !=
            WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Presses a dialog's button as a click on it does.
void press(HWND dialog, int button)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

struct AnswerCase {
    const char* name;
    std::vector<std::wstring> words;
    std::function<bool(const std::wstring&)> text;  // what the box says
    DWORD status;
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class Answers : public testing::TestWithParam<AnswerCase> {
protected:
    TemporaryFolder folder;
};

TEST_P(Answers, AreShownInABoxAndTheWindowIsNotOpened)
{
    const AnswerCase& c = GetParam();
    WindowProgram program(folder.path(), c.words);
    ASSERT_TRUE(program.started());
    const HWND box = program.await(L"#32770", L"kld2kml");
    ASSERT_NE(box, nullptr);
    const std::wstring text = textOf(GetDlgItem(box, kBoxText));
    EXPECT_TRUE(c.text(text)) << utf8(text);
    EXPECT_EQ(program.find(L"TForm1", L"Form1"), nullptr);
    press(box, IDOK);
    const auto status = program.status();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Window, Answers,
    testing::Values(AnswerCase{"Help",
                               {L"--help"},
                               [](const std::wstring& text) {
                                   return text.starts_with(L"Usage: kld2kml") &&
                                          text.find(L"--version") != std::wstring::npos;
                               },
                               0},
                    AnswerCase{"HelpWinsOverFiles",
                               {L"walk.cld", L"--help"},
                               [](const std::wstring& text) { return text.starts_with(L"Usage: kld2kml"); },
                               0},
                    AnswerCase{"Version",
                               {L"--version"},
                               [](const std::wstring& text) { return text == L"kld2kml " + wide(KLD2KML_VERSION); },
                               0},
                    AnswerCase{"UnknownOption",
                               {L"--bogus"},
                               [](const std::wstring& text) {
                                   return text.starts_with(L"kld2kml: unknown option '--bogus'") &&
                                          text.find(L"Try 'kld2kml --help'") != std::wstring::npos;
                               },
                               2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GivenFile, IsConvertedInTheShownWindowThroughTheRealSaveDialog)
{
    TemporaryFolder folder;
    // A name with a blank and letters beyond any ANSI code page: the wide command line.
    const std::wstring name = L"路线 1.cld";
    TrackFileBuilder(1).slot({kFirstPoint}).writeTo(folder / fs::path(name));
    WindowProgram program(folder.path(), {name});
    ASSERT_TRUE(program.started());
    const HWND form = program.await(L"TForm1", L"Form1");
    ASSERT_NE(form, nullptr);
    const HWND save = program.await(L"#32770", L"Save As");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(GetWindow(save, GW_OWNER), form);
    // The log already shows the file read.
    const HWND log = GetDlgItem(GetDlgItem(form, IDC_PANEL1), IDC_MM);
    EXPECT_EQ(textOf(log), L"轨迹个数：1\r\n1号轨迹点数：1");

    // The document's name typed into the dialog: the run goes on to its end.
    const fs::path document = folder / "walk";
    SetDlgItemTextW(save, 0x047c, document.c_str());  // the file name box
    SetDlgItemTextW(save, 0x0480, document.c_str());  // its edit field, in the older layout
    press(save, IDOK);
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!fs::exists(folder / "walk.kml") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(folder / "walk.kml"));

    PostMessageW(form, WM_CLOSE, 0, 0);
    const HWND credits = program.await(L"#32770", L"kld2kml");
    ASSERT_NE(credits, nullptr);
    press(credits, IDOK);
    const auto status = program.status();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0u);
}

}  // namespace
