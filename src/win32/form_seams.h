#pragma once

// The form layer's seams over the Win32 dialogs and message boxes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include <windows.h>

#include "system_calls.h"
#include "view.h"

// The form layer's seams over the Win32 dialogs and message boxes of the
// window `owner`: UTF-8 and paths in, the Win32 calls' structures out.
// A file dialog that could not do its work, rather than one cancelled, fails
// with "The file dialog failed" and the dialog's error as the reason.
class TFormSeams final : public kld2kml::form::Seams {
public:
    // `owner` is the window's handle as it is at each call (null until created).
    TFormSeams(SystemCalls& system, const HWND& owner) : system_(system), owner_(owner) {}

    std::optional<std::filesystem::path> openDialog(const kld2kml::form::FileFilter& filter,
                                                    const std::filesystem::path& offered) override;
    std::optional<kld2kml::form::SaveChoice> saveDialog(std::span<const kld2kml::form::FileFilter> types,
                                                        std::size_t offeredType,
                                                        const std::filesystem::path& offered) override;
    void showError(std::string_view caption, std::string_view text) override;
    void showCredits(std::string_view caption, std::string_view text) override;
    bool ask(std::string_view caption, std::string_view text) override;
    bool openPage(const std::filesystem::path& file) override { return system_.openDocument(file); }

    // The options of the two file dialogs: the open dialog's file need not
    // exist; the save dialog adds no extension and asks nothing before a
    // file is replaced (the session asks about the file it will write).
    static constexpr DWORD kOpenOptions = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    static constexpr DWORD kSaveOptions = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Room for the longest path the file dialogs give back.
    static constexpr std::size_t kPathCapacity = 32768;

private:
    enum class Kind { Open, Save };
    // The dialog with the filters `types`, the one at `offeredType` chosen:
    // the name chosen and the index of the filter chosen with it.
    std::optional<kld2kml::form::SaveChoice> fileDialog(Kind kind, std::span<const kld2kml::form::FileFilter> types,
                                                        std::size_t offeredType, const std::filesystem::path& offered);
    int messageBox(HWND owner, std::string_view caption, std::string_view text, UINT type);
    // The owner of a box shown over the window: the window while it is shown,
    // else none, and the box is centred on the screen.
    HWND shownOwner() const;

    SystemCalls& system_;
    const HWND& owner_;
};
