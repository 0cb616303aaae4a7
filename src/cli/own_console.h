#pragma once

// Whether the program has a console window of its own, as Windows opens one for a program started from Explorer.

#include <string>
#include <vector>

namespace kld2kml::cli {

// The console window Windows opens for a program started from Explorer (a
// double-click, files dropped onto its icon, "Open with"): the program is
// alone in it, and it closes as the program ends, taking the text with it.
// Such a console, with the program's input and output both in it and a
// window to show them, is held open after the run until a key is pressed.
class OwnConsole {
public:
    // Looks at the console as the program starts, before anyone else can join it.
    OwnConsole();

    // Whether the console is the program's own.
    bool own() const { return own_; }
    // The words the run is given: in a console of its own, nobody typed
    // them, so none but the program's name means its help.
    std::vector<std::string> arguments(std::vector<std::string> words) const;
    // Once the run has ended with `status`: in a console of its own, asks for
    // a key and waits for it. Gives back `status`.
    int heldOpen(int status) const;

private:
    bool own_;
};

}  // namespace kld2kml::cli
