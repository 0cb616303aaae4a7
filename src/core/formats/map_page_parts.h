#pragma once

// The map page's fixed parts: Leaflet's script, style sheet and licence notice, and the page's own.

#include <string_view>

namespace kld2kml::map_page_parts {

// Leaflet's minified script and its style sheet, the images it names as data:
// URIs, as Debian's libjs-leaflet ships them; read when the build is configured.
extern const std::string_view kLeafletScript;
extern const std::string_view kLeafletStyle;
// Leaflet's copyright and licence, from the package's copyright file.
extern const std::string_view kLeafletNotice;
// The page's own style sheet and script (map_page.css, map_page.js).
extern const std::string_view kPageStyle;
extern const std::string_view kPageScript;

}  // namespace kld2kml::map_page_parts
