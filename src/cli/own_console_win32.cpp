#include "own_console.h"

#include <cstdio>
#include <string_view>

#include <windows.h>

namespace kld2kml::cli {
namespace {

constexpr std::wstring_view kPressAKey = L"\nPress a key to close this window.";

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Keys that are pressed with others (Alt for Alt+Tab, Shift) or only switch
// a state: none of them closes the window.
bool closesTheWindow(const KEY_EVENT_RECORD& key)
{
    if (!key.bKeyDown) return false;
    switch (key.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return false;
    default:
        return true;
    }
}

}  // namespace

OwnConsole::OwnConsole()
{
    // The count of the processes attached, even when more than fit.
    DWORD processes[2];
    own_ = GetConsoleProcessList(processes, 2) == 1 && GetConsoleWindow() != nullptr &&
           isConsole(GetStdHandle(STD_INPUT_HANDLE)) && isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

std::vector<std::string> OwnConsole::arguments(std::vector<std::string> words) const
{
    if (own_ && words.size() == 1) words.emplace_back("--help");
    return words;
}

int OwnConsole::heldOpen(int status) const
{
    if (!own_) return status;
    std::fflush(stdout);
    std::fflush(stderr);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Keys pressed while the run went on do not count.
    FlushConsoleInputBuffer(input);
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), kPressAKey.data(), static_cast<DWORD>(kPressAKey.size()), &written,
                  nullptr);
    INPUT_RECORD record;
    DWORD read = 0;
    while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
        if (record.EventType == KEY_EVENT && closesTheWindow(record.Event.KeyEvent)) break;
    }
    return status;
}

}  // namespace kld2kml::cli
