# The setup program, kld2kml-VERSION-setup.exe, of the native window and the
# command line, made with NSIS's makensis (Debian package nsis):
#   cmake --build build-windows --target installer
# It packs the programs as built and the README, the user's manuals and the licence
# that cmake/Install.cmake makes for the zip.
find_program(KLD2KML_MAKENSIS makensis)
if(NOT KLD2KML_WIN32_WINDOW)
  return()
elseif(NOT KLD2KML_MAKENSIS)
  message(STATUS "makensis not found (Debian package nsis): no installer target")
  return()
endif()

set(KLD2KML_SETUP ${CMAKE_BINARY_DIR}/kld2kml-${PROJECT_VERSION}-setup.exe)
set(script ${CMAKE_BINARY_DIR}/packaging/installer.nsi)
set(icon ${PROJECT_SOURCE_DIR}/src/icon/kld2kml.ico)
configure_file(${CMAKE_CURRENT_LIST_DIR}/installer.nsi.in ${script} @ONLY)
add_custom_command(OUTPUT ${KLD2KML_SETUP}
  COMMAND ${KLD2KML_MAKENSIS} -V2 -WX -NOCD -INPUTCHARSET UTF8
          "-DWINDOW=$<TARGET_FILE:kld2kml>" "-DCLI=$<TARGET_FILE:kld2kml-cli>"
          "-DREADME=${KLD2KML_WINDOWS_README}" "-DUSAGE=${KLD2KML_WINDOWS_USAGE}"
          "-DUSAGE_ZH=${KLD2KML_WINDOWS_USAGE_ZH}"
          "-DLICENSE=${KLD2KML_WINDOWS_LICENSE}" "-DLEAFLET_LICENSE=${KLD2KML_LEAFLET_NOTICE_FILE}"
          "-DICON=${icon}" "-DOUTFILE=${KLD2KML_SETUP}" ${script}
  DEPENDS kld2kml kld2kml-cli ${script} ${KLD2KML_WINDOWS_README} ${KLD2KML_WINDOWS_USAGE}
          ${KLD2KML_WINDOWS_USAGE_ZH} ${KLD2KML_WINDOWS_LICENSE} ${KLD2KML_LEAFLET_NOTICE_FILE} ${icon}
  COMMENT "Making the setup program kld2kml-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
add_custom_target(installer DEPENDS ${KLD2KML_SETUP})
