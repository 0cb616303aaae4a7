// kld2kml: the window that turns KLD track files into KML documents.

#include <windows.h>

#include "file_names.h"
#include "main.h"
#include "settings.h"
#include "system_calls.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    SystemDialogs system;
    TForm1 Form1({system, kld2kml::settingsFile(), kld2kml::runningProgram()});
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
