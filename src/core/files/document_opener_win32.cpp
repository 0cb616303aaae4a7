// Opening a document on Windows: the shell's own verb for its type.

#include "files/document_opener.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

namespace kld2kml {

DesktopOpener::~DesktopOpener() = default;

bool DesktopOpener::open(const std::filesystem::path& file)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(file, error);
    const std::wstring name = (error ? file : absolute).wstring();
    // Some types' handlers are COM objects: the shell asks for COM on the calling thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto result = ShellExecuteW(nullptr, L"open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (SUCCEEDED(com)) CoUninitialize();
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace kld2kml
