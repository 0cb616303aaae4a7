// kld2kml: the window that turns KLD track files into KML documents.

#include <windows.h>

#include "main.h"
#include "running_program.h"
#include "settings.h"
#include "system_calls.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    SystemDialogs system;
    // Without its own path the program still has its name, for the boxes' caption.
    TForm1 Form1({system, kld2kml::settingsFile(), kld2kml::runningProgram().value_or(L"kld2kml.exe")});
    if (!Form1.handle()) return 1;
    Form1.Show(show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (Form1.takesMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
