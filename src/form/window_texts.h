#pragma once

// The window's fixed texts and the rules that form its other texts.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coords/datum.h"
#include "coords/decimal_separator.h"
#include "formats/document_format.h"
#include "view.h"

namespace kld2kml::form {

// The window's fixed texts and the rules that form its other texts.

// The captions of the window and its controls, and the correction fields'
// text before the saved corrections are loaded.
inline constexpr std::string_view kFormCaption = "Form1";
inline constexpr std::string_view kLabel1Caption = "KLD->KML";
inline constexpr std::string_view kLabel2Caption = "N,S:  ";
inline constexpr std::string_view kLabel3Caption = "W,E:";
inline constexpr std::string_view kButton1Caption = "打开KLD轨迹文件";
inline constexpr std::string_view kInitialFieldText = "0";
// The box when the name chosen in the save dialog is the track file being
// converted, before the dialog comes back. In English: "The document cannot
// be saved over the track file being converted. Choose another name."
inline constexpr std::string_view kSaveOverTrackFileText = "不能用文档覆盖正在转换的轨迹文件，请另选文件名。";
// The log line after a run whose map pages no program could open. In
// English: "No program could open the map page (no desktop browser)."
inline constexpr std::string_view kNoBrowserLine = "没有程序能打开地图页（没有桌面浏览器）。";
// The most map pages one run opens: a file of many tracks opens no tab for each.
inline constexpr std::size_t kMostPagesOpened = 5;

inline constexpr FileFilter kTrackFileFilter{"KLD files (*.cld)", "*.cld"};

// The datum menu's item of a datum, named for the maps the user knows.
constexpr std::string_view datumMenuText(Datum datum)
{
    switch (datum) {
    case Datum::wgs84:
        return "WGS-84 (GPS, Google Earth)";
    case Datum::gcj02:
        return "GCJ-02 (高德, 腾讯, Google China)";
    case Datum::bd09:
        return "BD-09 (百度)";
    }
    return {};
}

// The languages the window's own texts are written in. The system's fixed
// texts (the captions, the log lines, the messages) are the same in both.
enum class UiLanguage { english, chinese };

// The language of the window's own texts for the user's language as the
// system names it, a locale name or a language tag ("zh_CN.UTF-8",
// "zh-Hans-CN", "zh_TW", "en-US"): Chinese for every Chinese, English for any
// other language and for none.
UiLanguage uiLanguageOf(std::string_view userLanguage);

// The save dialog's file type of a document format in `language`; its
// pattern is the format's extension after "*". The KML type's text is the
// system's own, the same in both.
constexpr FileFilter documentFilter(DocumentFormat format, UiLanguage language)
{
    const bool chinese = language == UiLanguage::chinese;
    switch (format) {
    case DocumentFormat::kml:
        return {"google earth files (*.kml)", "*.kml"};
    case DocumentFormat::gpx:
        return {chinese ? "GPX 文件 (*.gpx)" : "GPX files (*.gpx)", "*.gpx"};
    case DocumentFormat::geojson:
        return {chinese ? "GeoJSON 文件 (*.geojson)" : "GeoJSON files (*.geojson)", "*.geojson"};
    case DocumentFormat::kmz:
        return {chinese ? "KMZ 文件 (*.kmz)" : "KMZ files (*.kmz)", "*.kmz"};
    case DocumentFormat::csv:
        return {chinese ? "CSV 文件 (*.csv)" : "CSV files (*.csv)", "*.csv"};
    case DocumentFormat::html:
        return {chinese ? "地图网页 (*.html)" : "Map page (*.html)", "*.html"};
    }
    return {};
}

// The save dialog's file types in `language`, one per document format in the
// formats' order: the i-th type writes kDocumentFormats[i], the first the default.
template <UiLanguage Language>
inline constexpr auto kDocumentFiltersIn = [] {
    std::array<FileFilter, kDocumentFormats.size()> filters{};
    for (std::size_t i = 0; i < filters.size(); ++i) filters[i] = documentFilter(kDocumentFormats[i], Language);
    return filters;
}();
constexpr std::span<const FileFilter> documentFilters(UiLanguage language)
{
    if (language == UiLanguage::chinese) return kDocumentFiltersIn<UiLanguage::chinese>;
    return kDocumentFiltersIn<UiLanguage::english>;
}

// The caption of the window's message boxes: the executable's file name up to
// its first ".", every letter after the first in lower case.
std::string applicationTitle(const std::filesystem::path& executable);

// An error box's text: the message, with "." added when its last character
// sorts after ".".
std::string errorText(std::string_view message);

// The four lines of the credits box, each in Chinese and in English.
std::string creditsText();

// The question before a document replaces the file `file`, in `language`.
std::string replaceQuestion(const std::filesystem::path& file, UiLanguage language);

// Whether a dropped file is a track file: its name ends in ".cld", any case.
bool isTrackFile(const std::filesystem::path& file);
// The first track file of those dropped; nullopt when there is none.
std::optional<std::filesystem::path> firstTrackFile(const std::vector<std::filesystem::path>& dropped);

// The decimal separator taken from the locale's (UTF-8) text: the core's rule.
using kld2kml::decimalSeparatorOf;

}  // namespace kld2kml::form
