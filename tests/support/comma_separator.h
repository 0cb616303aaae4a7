#pragma once

// A comma as the decimal separator for one test: the user's setting on Windows, a locale of its own elsewhere.

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "program_run.h"
#include "text/path_text.h"

namespace kld2kml::test {

#ifdef _WIN32
// Sets the user's decimal separator to a comma, for this program and those
// it starts, and back to what it was when dropped.
class CommaDecimalSeparator {
public:
    CommaDecimalSeparator()
    {
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, before_, kRoom) <= 0)
            problem_ = "the user's decimal separator cannot be read";
        else if (!SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, L","))
            problem_ = "the user's decimal separator cannot be set";
        else
            set_ = true;
    }
    ~CommaDecimalSeparator()
    {
        if (set_) SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, before_);
    }
    CommaDecimalSeparator(const CommaDecimalSeparator&) = delete;
    CommaDecimalSeparator& operator=(const CommaDecimalSeparator&) = delete;

    // Empty when the comma is in place; else what kept it out.
    const std::string& problem() const { return problem_; }

private:
    static constexpr int kRoom = 8;
    wchar_t before_[kRoom]{};
    bool set_ = false;
    std::string problem_;
};
#else
// A German locale of the test's own, built in `folder` from the system's
// locale definitions, so that the test does not hang on which locales the
// machine has: the environment that gives a program started with it a comma.
class CommaDecimalSeparator {
public:
    explicit CommaDecimalSeparator(const std::filesystem::path& folder)
    {
        const auto locales = folder / "locales";
        std::filesystem::create_directory(locales);
        const std::string build = "localedef -i de_DE -f UTF-8 '" + pathText(locales / "de_DE.UTF-8") +
                                  "' >/dev/null 2>&1";
        if (std::system(build.c_str()) != 0)
            problem_ = "no locale definitions to build a comma locale from";
        else
            environment_ = {{"LOCPATH", pathText(locales)}, {"LC_ALL", "de_DE.UTF-8"}};
    }

    // The variables that put a started program in the comma locale.
    const Environment& environment() const { return environment_; }
    // Empty when the locale is there; else what kept it out.
    const std::string& problem() const { return problem_; }

private:
    Environment environment_;
    std::string problem_;
};
#endif

}  // namespace kld2kml::test
