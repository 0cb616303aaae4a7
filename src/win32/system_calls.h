#pragma once

// The Win32 calls that show the window's dialogs, message boxes, context menu and beep and tell the user's language, as a seam.

#include <windows.h>
#include <commdlg.h>

#include <filesystem>

#include "files/document_opener.h"

// The window's modal dialogs, message boxes and beep, as the Win32 calls
// that show them. The program passes the system's own (SystemCalls); the
// tests pass scripted ones that answer without showing anything.
class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    // GetOpenFileNameW: TRUE when the user chose a name, written into dialog.lpstrFile.
    virtual BOOL openFileName(OPENFILENAMEW& dialog) = 0;
    // GetSaveFileNameW, likewise.
    virtual BOOL saveFileName(OPENFILENAMEW& dialog) = 0;
    // CommDlgExtendedError: why the last file dialog gave no name; 0 when the user cancelled it.
    virtual DWORD dialogError() = 0;
    // MessageBoxW: the button pressed (IDOK, IDYES, IDNO).
    virtual int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) = 0;
    // MessageBeep.
    virtual void messageBeep(UINT type) = 0;
    // TrackPopupMenuEx with TPM_RETURNCMD among the flags: the command of the
    // item picked, 0 when the menu was left without a pick.
    virtual UINT trackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner) = 0;
    // GetUserDefaultUILanguage: the language the user's Windows speaks.
    virtual LANGID userUiLanguage() = 0;
    // ShellExecuteW's "open" of a document: TRUE when a program took it.
    virtual bool openDocument(const std::filesystem::path& file) = 0;
};

// The calls themselves.
class SystemDialogs final : public SystemCalls {
public:
    BOOL openFileName(OPENFILENAMEW& dialog) override { return GetOpenFileNameW(&dialog); }
    BOOL saveFileName(OPENFILENAMEW& dialog) override { return GetSaveFileNameW(&dialog); }
    DWORD dialogError() override { return CommDlgExtendedError(); }
    int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) override
    {
        return MessageBoxW(owner, text, caption, type);
    }
    void messageBeep(UINT type) override { MessageBeep(type); }
    UINT trackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner) override
    {
        return static_cast<UINT>(TrackPopupMenuEx(menu, flags, x, y, owner, nullptr));
    }
    LANGID userUiLanguage() override { return GetUserDefaultUILanguage(); }
    bool openDocument(const std::filesystem::path& file) override { return opener_.open(file); }

private:
    kld2kml::DesktopOpener opener_;
};
