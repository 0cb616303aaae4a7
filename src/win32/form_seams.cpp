#include "form_seams.h"

#include <cwchar>
#include <string>

#include "text.h"

namespace fs = std::filesystem;

std::optional<fs::path> TFormSeams::openDialog(const kld2kml::form::FileFilter& filter, const fs::path& offered)
{
    return fileDialog(Kind::Open, filter, offered);
}

std::optional<fs::path> TFormSeams::saveDialog(const kld2kml::form::FileFilter& filter, const fs::path& offered)
{
    return fileDialog(Kind::Save, filter, offered);
}

std::optional<fs::path> TFormSeams::fileDialog(Kind kind, const kld2kml::form::FileFilter& filter,
                                               const fs::path& offered)
{
    // "name\0pattern\0", and the string's own terminator ends the list.
    std::wstring filterText = wide(filter.name);
    filterText += L'\0';
    filterText += wide(filter.pattern);
    filterText += L'\0';

    std::wstring name(kPathCapacity, L'\0');
    const std::wstring& offeredName = offered.native();
    if (offeredName.size() < name.size()) offeredName.copy(name.data(), offeredName.size());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filterText.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrDefExt = nullptr;
    dialog.Flags = kind == Kind::Open ? kOpenOptions : kSaveOptions;
    const BOOL chosen = kind == Kind::Open ? system_.openFileName(dialog) : system_.saveFileName(dialog);
    // A dialog that could not open counts as cancelled, as the dialog gives no other answer.
    if (!chosen) return std::nullopt;
    name.resize(std::wcslen(name.c_str()));
    if (name.empty()) return std::nullopt;
    return fs::path(name);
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
