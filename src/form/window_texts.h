#pragma once

// The window's fixed texts and the rules that form its other texts.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The save dialog's file type of a document format; its pattern is the
// format's extension after "*".
constexpr FileFilter documentFilter(DocumentFormat format)
{
    switch (format) {
    case DocumentFormat::kml:
        return {"google earth files (*.kml)", "*.kml"};
    case DocumentFormat::gpx:
        return {"GPX files (*.gpx)", "*.gpx"};
    case DocumentFormat::geojson:
        return {"GeoJSON files (*.geojson)", "*.geojson"};
    case DocumentFormat::kmz:
        return {"KMZ files (*.kmz)", "*.kmz"};
    case DocumentFormat::csv:
        return {"CSV files (*.csv)", "*.csv"};
    case DocumentFormat::html:
        return {"Map page (*.html)", "*.html"};
    }
    return {};
}

// The save dialog's file types, one per document format in the formats'
// order: the i-th type writes kDocumentFormats[i], the first the default.
inline constexpr auto kDocumentFilters = [] {
    std::array<FileFilter, kDocumentFormats.size()> filters{};
    for (std::size_t i = 0; i < filters.size(); ++i) filters[i] = documentFilter(kDocumentFormats[i]);
    return filters;
}();

// The caption of the window's message boxes: the executable's file name up to
// its first ".", every letter after the first in lower case.
std::string applicationTitle(const std::filesystem::path& executable);

// An error box's text: the message, with "." added when its last character
// sorts after ".".
std::string errorText(std::string_view message);

// The four lines of the credits box.
std::string creditsText();

// The question before a document replaces the file `file`.
std::string replaceQuestion(const std::filesystem::path& file);

// Whether a dropped file is a track file: its name ends in ".cld", any case.
bool isTrackFile(const std::filesystem::path& file);
// The first track file of those dropped; nullopt when there is none.
std::optional<std::filesystem::path> firstTrackFile(const std::vector<std::filesystem::path>& dropped);

// The decimal separator taken from the locale's (UTF-8) text: the core's rule.
using kld2kml::decimalSeparatorOf;

}  // namespace kld2kml::form
