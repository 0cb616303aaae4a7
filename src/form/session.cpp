#include "session.h"

#include <exception>
#include <utility>

#include "failure.h"
#include "files/document_opener.h"
#include "files/file_names.h"
#include "formats/document_format.h"
#include "settings/saved_cleaning.h"
#include "settings/settings.h"
#include "settings/tile_settings.h"
#include "text/path_text.h"
#include "files/whole_file.h"

namespace kld2kml::form {

namespace fs = std::filesystem;
using correction_field::KeyAction;

namespace {

// Whether two names reach one file, as the file system resolves their folders
// and compares their names.
bool sameFile(const fs::path& one, const fs::path& other)
{
    const auto key = [](const fs::path& path) {
        std::error_code error;
        const fs::path absolute = fs::absolute(path, error);
        return sameFileKey(error ? path : absolute);
    };
    return key(one) == key(other);
}

// The window's pages opened through its seam.
class PageOpener final : public DocumentOpener {
public:
    explicit PageOpener(Seams& seams) : seams_(seams) {}
    bool open(const fs::path& file) override { return seams_.openPage(file); }

private:
    Seams& seams_;
};

}  // namespace

Session::Session(View& view, Seams& seams, fs::path settingsFile, const fs::path& executable, UiLanguage language)
    : view_(view), seams_(seams), settingsFile_(std::move(settingsFile)), title_(applicationTitle(executable)),
      language_(language)
{
}

template <class Event>
bool Session::handle(Event&& event)
{
    try {
        std::forward<Event>(event)();
        return true;
    } catch (const std::exception& failure) {
        seams_.showError(title_, errorText(boxMessageOf(failure)));
    }
    return false;
}

void Session::FormCreate()
{
    handle([this] { LoadSettings(); });
}

void Session::Button1Click()
{
    handle([this] { run(); });
}

bool Session::acceptsDrop(const std::vector<fs::path>& files) const
{
    return !running_ && firstTrackFile(files).has_value();
}

bool Session::drop(const std::vector<fs::path>& files)
{
    if (!acceptsDrop(files)) return false;
    convertChosen(*firstTrackFile(files));
    return true;
}

void Session::convertGiven(const std::vector<fs::path>& files)
{
    for (const fs::path& file : files) {
        if (ended_) return;
        std::error_code error;
        fs::path full = fs::absolute(file, error);
        convertChosen(error ? file : std::move(full));
    }
}

void Session::convertChosen(fs::path file)
{
    droppedFile_ = std::move(file);
    handle([this] { run(); });
    droppedFile_.reset();
}

void Session::FormClose()
{
    if (ended_) return;
    // The datum beside the corrections; it was saved when picked, and a file
    // that never had another keeps none.
    handle([this] {
        SaveSettings();
        saveDatum(settingsFile_, datum_);
    });
    handle([this] { ShowCredits(); });
}

void Session::EndSession()
{
    ended_ = true;
}

void Session::takeDecimalSeparator(std::string_view localeSeparator)
{
    decimalSeparator_ = decimalSeparatorOf(localeSeparator);
}

KeyAction Session::act(Field field, KeyAction action)
{
    switch (action) {
    case KeyAction::Refuse:
        view_.beep();
        break;
    case KeyAction::StepUp:
        step(field, 1);
        break;
    case KeyAction::StepDown:
        step(field, -1);
        break;
    case KeyAction::Accept:
        break;
    }
    return action;
}

KeyAction Session::typed(Field field, char32_t character)
{
    return act(field, correction_field::typed(character, decimalSeparator_));
}

KeyAction Session::pressed(Field field, correction_field::Key key)
{
    return act(field, correction_field::pressed(key));
}

void Session::step(Field field, int direction)
{
    handle([&] {
        view_.setFieldText(field, correction_field::steppedText(view_.fieldText(field), direction, decimalSeparator_));
    });
}

void Session::leave(Field field)
{
    handle([&] {
        const std::string& text = view_.fieldText(field);
        std::string bounded = correction_field::boundedText(text);
        if (bounded != text) view_.setFieldText(field, bounded);
    });
}

void Session::LoadSettings()
{
    const Corrections saved = readSettings(settingsFile_);
    datum_ = readDatum(settingsFile_);
    view_.setFieldText(Field::NS, saved.ns);
    view_.setFieldText(Field::WE, saved.we);
    SaveSettings();
    // Read once the corrections are saved: a bad value shows its box and leaves the cleaning off.
    cleaning_ = readCleaning(settingsFile_);
}

void Session::SaveSettings()
{
    std::string ns = view_.fieldText(Field::NS);
    saveSettings(settingsFile_, {std::move(ns), view_.fieldText(Field::WE)});
}

std::vector<Session::MenuItem> Session::datumMenu() const
{
    std::vector<MenuItem> items;
    for (const auto datum : kDatums) items.push_back({datumMenuText(datum), datum == datum_});
    return items;
}

void Session::pickDatum(std::size_t item)
{
    if (item >= kDatums.size()) return;
    datum_ = kDatums[item];
    handle([this] { saveDatum(settingsFile_, datum_); });
}

void Session::ShowCredits()
{
    seams_.showCredits(title_, creditsText());
}

void Session::run()
{
    running_ = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{running_};
    // Each map page the run writes opens in the browser as it is written, the first few.
    DiskDocuments disk;
    PageOpener opener(seams_);
    OpeningDocuments documents(disk, opener, kMostPagesOpened, [](const fs::path& file) {
        return endsWithIgnoringCase(file, formatExtension(DocumentFormat::html));
    });
    runConversion(*this, st, documents);
    if (documents.foundNoProgram()) view_.appendLog(kNoBrowserLine);
}

std::optional<fs::path> Session::chooseTrackFile()
{
    if (droppedFile_) {
        // As if chosen in the open dialog, which offers it the next time.
        od.fileName = trackFile_ = *droppedFile_;
        return std::exchange(droppedFile_, std::nullopt);
    }
    auto chosen = seams_.openDialog(od.filter, od.fileName);
    if (chosen) od.fileName = trackFile_ = *chosen;
    return chosen;
}

std::optional<DocumentChoice> Session::chooseDocumentName(std::size_t)
{
    while (auto chosen = seams_.saveDialog(documentFilters(language_), sd.type, sd.fileName)) {
        sd.fileName = chosen->name;
        // A type the dialog did not offer stands for the first.
        sd.type = chosen->type < kDocumentFormats.size() ? chosen->type : 0;
        const DocumentFormat format = kDocumentFormats[sd.type];
        const fs::path file = documentFileName(chosen->name, format);
        // The file being converted is never replaced: the box says so and the dialog comes back.
        if (sameFile(file, trackFile_)) {
            seams_.showError(title_, kSaveOverTrackFileText);
            continue;
        }
        if (!nameTaken(file) || seams_.ask(title_, replaceQuestion(file, language_))) {
            DocumentChoice choice(std::move(chosen->name), {format});
            // A map page shows the tiles the settings file chooses, read afresh for each.
            if (format == DocumentFormat::html) choice.tiles = savedMapTiles(settingsFile_);
            return choice;
        }
    }
    return std::nullopt;
}

void Session::clearLog()
{
    view_.clearLog();
}

void Session::appendLog(std::string_view line)
{
    view_.appendLog(line);
}

const Corrections& Session::corrections()
{
    // Read from the fields at every call: a text changed during a run counts
    // from the next coordinate on.
    if (const std::string& ns = view_.fieldText(Field::NS); ns != corrections_.ns) corrections_.ns = ns;
    if (const std::string& we = view_.fieldText(Field::WE); we != corrections_.we) corrections_.we = we;
    return corrections_;
}

char Session::decimalSeparator()
{
    return decimalSeparator_;
}

TrackCleaning Session::cleaning()
{
    return cleaning_;
}

Datum Session::datum()
{
    return datum_;
}

}  // namespace kld2kml::form
