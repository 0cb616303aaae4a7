# What `cmake --install` puts in place, and the packages CPack makes of it:
# on Linux the programs, the desktop entry, the icon, the MIME type of track
# files, the manual pages and the documents (cpack -G DEB); on Windows one
# folder of the two programs, the README, the user's manual and the licence
# (cpack -G ZIP).
set(KLD2KML_ICON ${PROJECT_SOURCE_DIR}/src/icon/kld2kml.svg)

if(WIN32)
  # Beside the programs: a plain-text README for Windows users (in Chinese
  # and English, UTF-8 with its byte-order mark, which Notepad needs to read
  # it right on a Chinese system), the user's manual as text in both
  # languages and the licence, all with CR LF line ends, made from their LF
  # sources.
  set(KLD2KML_WINDOWS_README ${CMAKE_BINARY_DIR}/packaging/README.txt)
  set(KLD2KML_WINDOWS_USAGE ${CMAKE_BINARY_DIR}/packaging/usage.txt)
  set(KLD2KML_WINDOWS_USAGE_ZH ${CMAKE_BINARY_DIR}/packaging/usage.zh-CN.txt)
  set(KLD2KML_WINDOWS_LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${KLD2KML_WINDOWS_README} @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/docs/usage.md ${KLD2KML_WINDOWS_USAGE} @ONLY NEWLINE_STYLE CRLF)
  # The byte-order mark first: Notepad on a Chinese system reads a file without one in GBK.
  string(ASCII 239 187 191 byte_order_mark)
  file(READ ${PROJECT_SOURCE_DIR}/docs/usage.zh-CN.md usage_zh)
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/usage.zh-CN.md.in "${byte_order_mark}${usage_zh}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/usage.zh-CN.md)
  configure_file(${CMAKE_BINARY_DIR}/packaging/usage.zh-CN.md.in ${KLD2KML_WINDOWS_USAGE_ZH} @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${KLD2KML_WINDOWS_LICENSE} @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${KLD2KML_WINDOWS_README} ${KLD2KML_WINDOWS_USAGE} ${KLD2KML_WINDOWS_USAGE_ZH}
                ${KLD2KML_WINDOWS_LICENSE} DESTINATION .)
  # The licence of Leaflet, which every map page holds (cmake/MapPage.cmake writes it).
  install(FILES ${KLD2KML_LEAFLET_NOTICE_FILE} DESTINATION .)

  # The portable zip, kld2kml-VERSION-windows-x86_64.zip, unpacks into one
  # folder kld2kml-VERSION/.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kld2kml-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/kld2kml-${PROJECT_VERSION}")
else()
  install(FILES ${PROJECT_SOURCE_DIR}/data/kld2kml.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/kld2kml.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  # The README and the user's manual in English and Chinese, Markdown to be read as it is.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/README.zh-CN.md ${PROJECT_SOURCE_DIR}/docs/usage.md
                ${PROJECT_SOURCE_DIR}/docs/usage.zh-CN.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The licence as Debian reads it (machine-readable), in place of LICENSE.
  install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/kld2kml.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kld2kml)
  install(FILES ${KLD2KML_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # The package's version and who makes it, for its control file and its changelog.
  set(KLD2KML_DEB_RELEASE 1)
  set(KLD2KML_DEB_VERSION ${PROJECT_VERSION}-${KLD2KML_DEB_RELEASE})
  set(KLD2KML_DEB_MAINTAINER "kld2kml developers <maintainers@kld2kml.invalid>")
  configure_file(${PROJECT_SOURCE_DIR}/data/changelog.Debian.in ${CMAKE_BINARY_DIR}/doc/changelog.Debian @ONLY)

  # The manual pages and the changelog go in gzipped, at the highest
  # compression and without a time stamp, so the package is the same at every build.
  find_program(KLD2KML_GZIP gzip REQUIRED)
  # The Chinese pages go to the zh_CN manual, which man -L zh_CN and a
  # Chinese locale read.
  set(gzipped)
  foreach(source ${PROJECT_SOURCE_DIR}/data/kld2kml.1 ${PROJECT_SOURCE_DIR}/data/kld2kml-cli.1
                 ${PROJECT_SOURCE_DIR}/data/zh_CN/kld2kml.1 ${PROJECT_SOURCE_DIR}/data/zh_CN/kld2kml-cli.1
                 ${CMAKE_BINARY_DIR}/doc/changelog.Debian)
    get_filename_component(name ${source} NAME)
    get_filename_component(folder ${source} DIRECTORY)
    get_filename_component(folder ${folder} NAME)
    set(into ${CMAKE_BINARY_DIR}/doc/gz)
    if(folder STREQUAL "zh_CN")
      set(into ${CMAKE_BINARY_DIR}/doc/gz/zh_CN)
    endif()
    set(gz ${into}/${name}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${into}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${into}/${name}
      COMMAND ${KLD2KML_GZIP} -9 -n -f ${into}/${name}
      DEPENDS ${source} VERBATIM)
    list(APPEND gzipped ${gz})
  endforeach()
  add_custom_target(kld2kml-docs ALL DEPENDS ${gzipped})
  install(FILES ${CMAKE_BINARY_DIR}/doc/gz/kld2kml.1.gz ${CMAKE_BINARY_DIR}/doc/gz/kld2kml-cli.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/doc/gz/zh_CN/kld2kml.1.gz ${CMAKE_BINARY_DIR}/doc/gz/zh_CN/kld2kml-cli.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
  install(FILES ${CMAKE_BINARY_DIR}/doc/gz/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The icon's pixel sizes are drawn from the same SVG at build time.
  find_program(KLD2KML_RSVG_CONVERT rsvg-convert)
  if(KLD2KML_RSVG_CONVERT)
    set(pngs)
    foreach(size 16 24 32 48 64 128 256)
      set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/kld2kml.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${KLD2KML_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${KLD2KML_ICON}
        DEPENDS ${KLD2KML_ICON} VERBATIM)
      list(APPEND pngs ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(kld2kml-icons ALL DEPENDS ${pngs})
  else()
    message(STATUS "rsvg-convert not found: only the scalable icon is installed")
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${KLD2KML_DEB_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The libraries' own packages come from the programs; the window needs the
  # toolkit's platform plugins as well, which it loads at run time, its own
  # words in the user's language (the file dialogs, the buttons), and a font
  # with the Chinese captions' glyphs.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei | fonts-droid-fallback")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KLD2KML_DEB_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripPrograms.cmake)
  # The long description under the summary, in lines that fit the package
  # tools' 80 columns.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
kld2kml turns the track files of a KLD GPS logger (binary position logs
with the extension .cld) into KML documents that Google Earth and other
KML viewers open: one document per recorded track, each holding the track
as one path, with every coordinate converted exactly and the two small
corrections the user sets.

The package holds a small window (kld2kml), which converts a file chosen
with its open button, dropped onto it or opened from the desktop, and a
command-line converter for batches (kld2kml-cli).]=])
endif()

set(CPACK_PACKAGE_NAME kld2kml)
set(CPACK_PACKAGE_VENDOR "kld2kml developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts KLD GPS track files into KML documents for Google Earth")
set(CPACK_PACKAGE_DESCRIPTION
    "kld2kml turns the track files of a KLD GPS logger (.cld) into KML documents, one per recorded track, with every coordinate converted exactly. It comes as a small window and as a command-line converter for batches.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The Windows setup program.
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/packaging/windows/installer.cmake)
endif()
