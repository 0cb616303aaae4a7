#pragma once

// The window's session: what the window does when created, at the open button or a drop, and when closed.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/conversion_run.h"
#include "correction_field.h"
#include "coords/correction_text.h"
#include "track/point_table.h"
#include "view.h"
#include "window_texts.h"

namespace kld2kml::form {

// The window's session, whatever toolkit draws the window: it loads the
// saved corrections when the window is created, converts a track file when
// the open button is pressed or a track file is dropped, applies the
// correction fields' rules, and saves the corrections when the window closes.
// A front end translates its toolkit's events into these calls and does
// nothing of its own besides drawing.
//
// Every event runs through one place that catches failures: a failure's
// message is shown in an error box and the window waits for input again.
class Session final : private RunHost {
public:
    // `settingsFile` is where the corrections are saved; `executable` the
    // running program, whose name captions the message boxes; `language` the
    // one the window's own texts are shown in (uiLanguageOf the user's).
    // Nothing is shown or read until FormCreate.
    Session(View& view, Seams& seams, std::filesystem::path settingsFile, const std::filesystem::path& executable,
            UiLanguage language);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The window has been created: the saved corrections go into the fields
    // and are saved back at once; the saved datum is the runs'.
    void FormCreate();
    // The open button: a conversion run, the track file chosen in the open dialog.
    void Button1Click();
    // Files dropped on the window: whether they would be taken (not during a
    // run, and only when one is a track file).
    bool acceptsDrop(const std::vector<std::filesystem::path>& files) const;
    // Files dropped on the window: a run of the first track file, as if it had
    // been chosen in the open dialog. False when the drop is not taken.
    bool drop(const std::vector<std::filesystem::path>& files);
    // Files given to the window when it was started: one run each, in turn,
    // as if each had been dropped alone (whatever its name), a relative name
    // taken from the current folder. A file that fails shows its error box
    // and the next one follows; none follows once the session has ended.
    void convertGiven(const std::vector<std::filesystem::path>& files);
    // The window closes: the corrections and the datum are saved, then the credits shown,
    // the credits even after a failed save. Nothing once the session has ended.
    void FormClose();
    // The desktop session ends: the program ends without saving or credits.
    void EndSession();
    // The locale's decimal separator, as UTF-8 text; taken at start and again
    // whenever the system announces changed settings.
    void takeDecimalSeparator(std::string_view localeSeparator);

    // A key typed into a correction field; the front end hands the key to
    // the field's editor only for KeyAction::Accept. Refusing beeps, a step
    // is taken here.
    correction_field::KeyAction typed(Field field, char32_t character);
    correction_field::KeyAction pressed(Field field, correction_field::Key key);
    // The field's up (+1) or down (-1) button.
    void step(Field field, int direction);
    // The focus leaves the field.
    void leave(Field field);

    // The window's datum menu, a context menu of the window (and on Windows
    // its system menu too): one item a datum, in kDatums' order, the datum of
    // the next run checked.
    struct MenuItem {
        std::string_view text;
        bool checked;
    };
    std::vector<MenuItem> datumMenu() const;
    // The datum menu's item `item` picked: its datum is the next runs', and
    // is saved at once. Nothing for an item the menu does not have.
    void pickDatum(std::size_t item);

    // The caption of the window's message boxes.
    const std::string& title() const { return title_; }
    // The language of the window's own texts, for those a front end shows itself (a menu's frame).
    UiLanguage language() const { return language_; }

private:
    // A file dialog as the window keeps it: its filter and the last chosen
    // name, which it offers again the next time.
    struct KeptDialog {
        FileFilter filter;
        std::filesystem::path fileName;
    };
    // The save dialog keeps the last chosen name and file type, and offers both again.
    struct KeptSaveDialog {
        std::size_t type = 0;  // an index into documentFilters: KML until another is chosen
        std::filesystem::path fileName;
    };

    // The one place where failures are caught: runs `event`, shows any
    // failure in an error box, and tells whether the event ran to its end.
    template <class Event>
    bool handle(Event&& event);

    void LoadSettings();
    void SaveSettings();
    void ShowCredits();
    void run();
    // A run of `file`, as if it had been chosen in the open dialog.
    void convertChosen(std::filesystem::path file);
    correction_field::KeyAction act(Field field, correction_field::KeyAction action);

    // RunHost
    std::optional<std::filesystem::path> chooseTrackFile() override;
    std::optional<DocumentChoice> chooseDocumentName(std::size_t track) override;
    void clearLog() override;
    void appendLog(std::string_view line) override;
    const Corrections& corrections() override;
    char decimalSeparator() override;
    Datum datum() override;

    View& view_;
    Seams& seams_;
    const std::filesystem::path settingsFile_;
    const std::string title_;
    const UiLanguage language_;

    PointTable st;
    KeptDialog od{kTrackFileFilter, {}};
    KeptSaveDialog sd;

    char decimalSeparator_ = '.';
    Corrections corrections_;
    Datum datum_ = Datum::wgs84;
    std::optional<std::filesystem::path> droppedFile_;
    // The track file of the run, which no document may be saved over.
    std::filesystem::path trackFile_;
    bool running_ = false;
    bool ended_ = false;
};

}  // namespace kld2kml::form
