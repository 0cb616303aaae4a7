#include "coords/decimal_separator.h"

#include <filesystem>

#include <windows.h>

#include "text/path_text.h"

namespace kld2kml {

std::string userDecimalSeparatorText()
{
    // LOCALE_SDECIMAL is at most three characters and its NUL.
    wchar_t separator[8]{};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    if (length <= 1) return {};
    return pathText(std::filesystem::path(std::wstring(separator, static_cast<std::size_t>(length - 1))));
}

}  // namespace kld2kml
