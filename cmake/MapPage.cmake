# The map page's fixed parts, read when the build is configured and written
# into a source file: Leaflet's script and style sheet from Debian's
# libjs-leaflet (the images its style sheet names as data: URIs), Leaflet's
# licence notice from the package's copyright file, and the page's own style
# sheet and script. A Windows cross-build reads the same files, so that both
# systems' pages hold the same bytes.
set(KLD2KML_LEAFLET_DIR /usr/share/javascript/leaflet CACHE PATH "Leaflet's script, style sheet and images")
set(KLD2KML_LEAFLET_COPYRIGHT /usr/share/doc/libjs-leaflet/copyright CACHE FILEPATH "Leaflet's copyright file")
# Leaflet's licence notice as a text file, which the Windows packages carry
# (cmake/Install.cmake, the setup program): known in every folder of the build.
set(KLD2KML_LEAFLET_NOTICE_FILE ${CMAKE_BINARY_DIR}/packaging/LEAFLET-LICENSE.txt
    CACHE INTERNAL "Leaflet's licence notice as a text file")

# kld2kml_map_page_source(OUTPUT PAGE_STYLE PAGE_SCRIPT)
function(kld2kml_map_page_source output page_style page_script)
  set(script_file ${KLD2KML_LEAFLET_DIR}/leaflet.min.js)
  set(style_file ${KLD2KML_LEAFLET_DIR}/leaflet.css)
  foreach(file ${script_file} ${style_file} ${KLD2KML_LEAFLET_COPYRIGHT})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is missing: the map page needs Debian's libjs-leaflet (scripts/setup installs it)")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${script_file} ${style_file} ${KLD2KML_LEAFLET_COPYRIGHT} ${page_style} ${page_script})

  file(READ ${script_file} script)
  file(READ ${style_file} style)
  file(READ ${page_style} own_style)
  file(READ ${page_script} own_script)

  # Each image the style sheet names, as a data: URI of its bytes, each byte %XX.
  string(REGEX MATCHALL "url\\(images/[a-z0-9-]+\\.png\\)" images "${style}")
  list(REMOVE_DUPLICATES images)
  foreach(reference ${images})
    string(REGEX REPLACE "url\\(images/(.*)\\)" "\\1" image "${reference}")
    set(image_file ${KLD2KML_LEAFLET_DIR}/images/${image})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${image_file})
    file(READ ${image_file} bytes HEX)
    string(REGEX REPLACE "(..)" "%\\1" bytes "${bytes}")
    string(REPLACE "${reference}" "url(\"data:image/png,${bytes}\")" style "${style}")
  endforeach()
  if(style MATCHES "url\\(images/")
    message(FATAL_ERROR "${style_file} names an image that is not made a data: URI")
  endif()

  # The licence notice: the copyright of Leaflet's files and the text of their licence.
  file(READ ${KLD2KML_LEAFLET_COPYRIGHT} copyright)
  string(REGEX MATCH "\nFiles: \\*\nCopyright:\n[^\n]*\n[^\n]*\nLicense: ([^\n]*)" files_stanza "${copyright}")
  set(licence_name "${CMAKE_MATCH_1}")
  # The licence's own paragraph, after a blank line (the Files paragraph names it too).
  string(FIND "${copyright}" "\n\nLicense: ${licence_name}\n" licence_start)
  if(NOT files_stanza OR licence_start LESS 0)
    message(FATAL_ERROR "${KLD2KML_LEAFLET_COPYRIGHT} does not name Leaflet's copyright and licence as expected")
  endif()
  math(EXPR licence_start "${licence_start} + 2")
  string(SUBSTRING "${copyright}" ${licence_start} -1 licence)
  string(FIND "${licence}" "\n\n" licence_end)
  string(SUBSTRING "${licence}" 0 ${licence_end} licence)
  string(REGEX REPLACE "^License: [^\n]*\n" "" licence "${licence}")
  if(NOT licence MATCHES "Redistribution and use")
    message(FATAL_ERROR "${KLD2KML_LEAFLET_COPYRIGHT} holds no licence text for ${licence_name}")
  endif()
  string(REGEX REPLACE "\n[^\n]*License: [^\n]*$" "" files_stanza "${files_stanza}")
  string(REPLACE "\nFiles: *\nCopyright:\n" "" holders "${files_stanza}")
  string(REGEX REPLACE "(^|\n) +" "\\1Copyright (c) " holders "${holders}")
  string(REGEX REPLACE "\n \\.\n" "\n\n" licence "${licence}")
  string(REGEX REPLACE "\n +" "\n" licence "${licence}")
  string(REGEX REPLACE "^ +" "" licence "${licence}")
  set(notice "Leaflet, a JavaScript library for interactive maps, ${licence_name} licence:\n${holders}\n${licence}\n")
  # The same notice as a file for the Windows zip and setup program, with CR LF line ends.
  string(REPLACE "\n" "\r\n" notice_lines "${notice}")
  file(WRITE ${KLD2KML_LEAFLET_NOTICE_FILE}.new "${notice_lines}")
  file(COPY_FILE ${KLD2KML_LEAFLET_NOTICE_FILE}.new ${KLD2KML_LEAFLET_NOTICE_FILE} ONLY_IF_DIFFERENT)
  file(REMOVE ${KLD2KML_LEAFLET_NOTICE_FILE}.new)

  # Each part goes into a raw string literal; none may end it, nor hold a
  # carriage return (which a compiler may drop), nor close the element it is in.
  set(delimiter "kld2kml_page")
  foreach(part script style own_style own_script notice)
    if("${${part}}" MATCHES "\\)${delimiter}\"" OR "${${part}}" MATCHES "\r")
      message(FATAL_ERROR "the map page's ${part} cannot be held in a raw string literal")
    endif()
  endforeach()
  string(TOLOWER "${script}${own_script}${notice}" lower_script)
  string(TOLOWER "${style}${own_style}" lower_style)
  if(lower_script MATCHES "</script" OR lower_style MATCHES "</style" OR notice MATCHES "\\*/")
    message(FATAL_ERROR "a part of the map page would close the element it is in")
  endif()

  file(WRITE ${output}.new
"// Written when the build is configured (cmake/MapPage.cmake): the map page's fixed parts.
#include \"formats/map_page_parts.h\"

namespace kld2kml::map_page_parts {

const std::string_view kLeafletScript = R\"${delimiter}(${script})${delimiter}\";
const std::string_view kLeafletStyle = R\"${delimiter}(${style})${delimiter}\";
const std::string_view kLeafletNotice = R\"${delimiter}(${notice})${delimiter}\";
const std::string_view kPageStyle = R\"${delimiter}(${own_style})${delimiter}\";
const std::string_view kPageScript = R\"${delimiter}(${own_script})${delimiter}\";

}  // namespace kld2kml::map_page_parts
")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()
