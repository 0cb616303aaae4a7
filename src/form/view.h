#pragma once

// What a front end hands the form layer: its view of the window's controls and the seams to its dialogs.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/path_text.h"

namespace kld2kml::form {

// What a front end hands the form layer: a view of the window's controls and
// the seams to its modal dialogs and message boxes. Texts are UTF-8; paths
// are made from UTF-8 with the core's textPath, never from a narrow string.

// The two correction fields: s1 (N,S) and s2 (W,E).
enum class Field { NS, WE };

// A file dialog's name filter: the text it shows and the pattern it matches.
struct FileFilter {
    std::string_view name;     // e.g. "KLD files (*.cld)"
    std::string_view pattern;  // e.g. "*.cld"
};

// What the save dialog gives: the name as typed and the file type chosen.
struct SaveChoice {
    std::filesystem::path name;  // the chosen full path, no extension added
    std::size_t type;            // the index of the chosen type among those offered
};

// The window's controls as the form layer reads and writes them.
class View {
public:
    virtual ~View() = default;
    // The text of `field` as it reads now; the reference holds until the next call.
    virtual const std::string& fieldText(Field field) = 0;
    // Replaces the text of `field`.
    virtual void setFieldText(Field field, std::string_view text) = 0;
    // Empties the log.
    virtual void clearLog() = 0;
    // Appends one line to the log, whose view then follows the newest line.
    virtual void appendLog(std::string_view line) = 0;
    // Sounds the beep of a refused key.
    virtual void beep() = 0;
};

// The window's modal dialogs and message boxes.
class Seams {
public:
    virtual ~Seams() = default;
    // The open dialog with `filter`, offering `offered` (empty: no name): the chosen full path, which need not exist; nullopt when cancelled.
    virtual std::optional<std::filesystem::path> openDialog(const FileFilter& filter,
                                                            const std::filesystem::path& offered) = 0;
    // The save dialog with the file types `types`, offering the type `offeredType` (an index into them)
    // and the name `offered` (empty: no name): the chosen full path as typed, no extension added and no
    // question of its own, and the type chosen; nullopt when cancelled.
    virtual std::optional<SaveChoice> saveDialog(std::span<const FileFilter> types, std::size_t offeredType,
                                                 const std::filesystem::path& offered) = 0;
    // An error box captioned `caption`: stop icon, one OK, over the window (centred on the screen while the window is not shown).
    virtual void showError(std::string_view caption, std::string_view text) = 0;
    // The credits box captioned `caption`: no icon, one OK, centred on the screen.
    virtual void showCredits(std::string_view caption, std::string_view text) = 0;
    // A question captioned `caption` with Yes and No (No the default): true for Yes.
    virtual bool ask(std::string_view caption, std::string_view text) = 0;
    // Opens the map page `file` in the desktop's browser and returns at once;
    // false when no program can open it (no desktop).
    virtual bool openPage(const std::filesystem::path& file) = 0;
};

}  // namespace kld2kml::form
