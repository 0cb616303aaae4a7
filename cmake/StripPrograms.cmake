# Run by CPack on the staged files before it packs them: the programs lose
# the sections a package needs not (.comment, the compilers' version notes,
# and .note), as Debian's own packages do.
find_program(strip_program NAMES strip REQUIRED)
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${strip_program} --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
