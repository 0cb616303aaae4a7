# A cross-build for Windows runs its tests under Wine, in a Wine prefix of its
# own inside the build folder (never the user's ~/.wine). CTest starts every
# test program through build-windows/wine-run; build-windows/wine-env, which
# it and scripts/wine-session source, is the one place that environment is set.
find_program(KLD2KML_WINE NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT KLD2KML_WINE)
  find_program(KLD2KML_WINE NAMES wine64 wine)
endif()
get_filename_component(KLD2KML_WINE_FOLDER "${KLD2KML_WINE}" DIRECTORY)
find_program(KLD2KML_WINESERVER NAMES wineserver wineserver64 PATHS ${KLD2KML_WINE_FOLDER} NO_DEFAULT_PATH)
if(NOT KLD2KML_WINESERVER)
  find_program(KLD2KML_WINESERVER NAMES wineserver wineserver64)
endif()
if(KLD2KML_WINE)
  set(KLD2KML_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-env.in ${CMAKE_BINARY_DIR}/wine-env @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
else()
  message(STATUS "Wine not found: the Windows tests are built but cannot run here")
endif()

# A host path as the Windows programs under Wine see it: Wine's drive Z: is the host's root.
function(kld2kml_windows_path out path)
  string(REPLACE "/" "\\\\" native "${path}")
  set(${out} "Z:${native}" PARENT_SCOPE)
endfunction()
