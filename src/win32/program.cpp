// kld2kml: the window that turns KLD track files into KML documents.

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "main.h"
#include "settings/running_program.h"
#include "settings/settings.h"
#include "system_calls.h"
#include "text.h"
#include "window_arguments.h"
#include "window_texts.h"

namespace {

using kld2kml::form::WindowRequest;

constexpr int kExitUsage = 2;

// The help, the version or what is wrong with the words, in a message box:
// a window program has no console to print them on. The exit status.
int answer(SystemCalls& system, const WindowRequest& asked)
{
    std::string text;
    UINT type = MB_OK;
    int status = 0;
    switch (asked.kind) {
    case WindowRequest::Kind::Help:
        text = kld2kml::form::windowHelp(kld2kml::settingsFile());
        type |= MB_ICONINFORMATION;
        break;
    case WindowRequest::Kind::Version:
        text = kld2kml::form::windowVersion();
        type |= MB_ICONINFORMATION;
        break;
    default:
        text = kld2kml::form::wrongUsageText(asked.wrong);
        type |= MB_ICONSTOP;
        status = kExitUsage;
        break;
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::string caption = kld2kml::form::applicationTitle(kld2kml::runningProgram().value_or(L"kld2kml.exe"));
    system.messageBox(nullptr, wide(text).c_str(), wide(caption).c_str(), type);
    return status;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    SystemDialogs system;
    const WindowRequest asked = kld2kml::form::windowRequest(kld2kml::form::windowWords());
    if (asked.kind != WindowRequest::Kind::Window) return answer(system, asked);
    // Without its own path the program still has its name, for the boxes' caption.
    TForm1 Form1({system, kld2kml::settingsFile(), kld2kml::runningProgram().value_or(L"kld2kml.exe")});
    if (!Form1.handle()) return 1;
    Form1.Show(show);
    Form1.convertWhenShown(asked.files);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (Form1.takesMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
