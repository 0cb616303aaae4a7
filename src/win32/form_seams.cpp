#include "form_seams.h"

#include <cderr.h>
#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>

#include "failure.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

// A file dialog's error (CommDlgExtendedError) in words, with its code; the
// system has no words of its own for these.
std::string dialogErrorText(DWORD error)
{
    struct Known {
        DWORD error;
        const char* words;
    };
    static constexpr Known kKnown[] = {
        {CDERR_DIALOGFAILURE, "The dialog box could not be created"},
        {CDERR_STRUCTSIZE, "The dialog's structure has the wrong size"},
        {CDERR_INITIALIZATION, "The dialog box could not be set up, usually for want of memory"},
        {CDERR_NOTEMPLATE, "The dialog's template is missing"},
        {CDERR_NOHINSTANCE, "The dialog's instance is missing"},
        {CDERR_LOADSTRFAILURE, "A string of the dialog could not be loaded"},
        {CDERR_FINDRESFAILURE, "A resource of the dialog could not be found"},
        {CDERR_LOADRESFAILURE, "A resource of the dialog could not be loaded"},
        {CDERR_LOCKRESFAILURE, "A resource of the dialog could not be locked"},
        {CDERR_MEMALLOCFAILURE, "Too little memory for the dialog"},
        {CDERR_MEMLOCKFAILURE, "The dialog's memory could not be locked"},
        {CDERR_NOHOOK, "The dialog's hook is missing"},
        {CDERR_REGISTERMSGFAIL, "A message of the dialog could not be registered"},
        {FNERR_SUBCLASSFAILURE, "Too little memory for the dialog's list"},
        {FNERR_INVALIDFILENAME, "The file name is not valid"},
        {FNERR_BUFFERTOOSMALL, "The file name is too long"},
    };
    char code[32];
    std::snprintf(code, sizeof code, "dialog error 0x%04lX", static_cast<unsigned long>(error));
    for (const auto& known : kKnown)
        if (known.error == error) return std::string(known.words) + " (" + code + ")";
    return code;
}

}  // namespace

std::optional<fs::path> TFormSeams::openDialog(const kld2kml::form::FileFilter& filter, const fs::path& offered)
{
    auto chosen = fileDialog(Kind::Open, {&filter, 1}, 0, offered);
    if (!chosen) return std::nullopt;
    return std::move(chosen->name);
}

std::optional<kld2kml::form::SaveChoice> TFormSeams::saveDialog(std::span<const kld2kml::form::FileFilter> types,
                                                                std::size_t offeredType, const fs::path& offered)
{
    return fileDialog(Kind::Save, types, offeredType, offered);
}

std::optional<kld2kml::form::SaveChoice> TFormSeams::fileDialog(Kind kind,
                                                                std::span<const kld2kml::form::FileFilter> types,
                                                                std::size_t offeredType, const fs::path& offered)
{
    // "name\0pattern\0" for each filter, and the string's own terminator ends the list.
    std::wstring filterText;
    for (const auto& type : types) {
        filterText += wide(type.name);
        filterText += L'\0';
        filterText += wide(type.pattern);
        filterText += L'\0';
    }

    std::wstring name(kPathCapacity, L'\0');
    const std::wstring& offeredName = offered.native();
    if (offeredName.size() < name.size()) offeredName.copy(name.data(), offeredName.size());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filterText.c_str();
    // The filters count from 1.
    dialog.nFilterIndex = offeredType < types.size() ? static_cast<DWORD>(offeredType + 1) : 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    // No extension of the dialog's own: the session appends the chosen type's.
    dialog.lpstrDefExt = nullptr;
    dialog.Flags = kind == Kind::Open ? kOpenOptions : kSaveOptions;
    const BOOL chosen = kind == Kind::Open ? system_.openFileName(dialog) : system_.saveFileName(dialog);
    if (!chosen) {
        // Cancelled, or the dialog could not do its work, which is a failure.
        if (const DWORD error = system_.dialogError())
            throw kld2kml::Failure(kld2kml::message::fileDialogFailed(), dialogErrorText(error));
        return std::nullopt;
    }
    name.resize(std::wcslen(name.c_str()));
    if (name.empty()) return std::nullopt;
    // 0 names a filter of the user's own, which this dialog does not keep: the first stands for it.
    const std::size_t chosenType =
        dialog.nFilterIndex >= 1 && dialog.nFilterIndex <= types.size() ? dialog.nFilterIndex - 1 : 0;
    return kld2kml::form::SaveChoice{fs::path(name), chosenType};
}

HWND TFormSeams::shownOwner() const
{
    return owner_ && IsWindowVisible(owner_) ? owner_ : nullptr;
}

int TFormSeams::messageBox(HWND owner, std::string_view caption, std::string_view text, UINT type)
{
    // Without an owner the box disables the thread's windows itself.
    if (!owner) type |= MB_TASKMODAL;
    return system_.messageBox(owner, wide(text).c_str(), wide(caption).c_str(), type);
}

void TFormSeams::showError(std::string_view caption, std::string_view text)
{
    messageBox(shownOwner(), caption, text, MB_ICONSTOP | MB_OK);
}

void TFormSeams::showCredits(std::string_view caption, std::string_view text)
{
    // Centred on the screen: a box without an owner.
    messageBox(nullptr, caption, text, MB_OK);
}

bool TFormSeams::ask(std::string_view caption, std::string_view text)
{
    return messageBox(shownOwner(), caption, text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}
