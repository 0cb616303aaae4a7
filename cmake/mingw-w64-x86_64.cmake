# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the posix-thread
# compiler, for std::thread). Every program is linked statically, so an .exe
# needs only the DLLs that come with Windows.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KLD2KML_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KLD2KML_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KLD2KML_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KLD2KML_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KLD2KML_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The code picked at run time for processors with AVX2 may keep its 32-byte
# registers on the stack, which this compiler does not align to 32 bytes on
# 64-bit Windows: the assembler writes every aligned vector move as an
# unaligned one, which is as fast on aligned data.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
# libgcc, libstdc++ and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# A release program carries no symbols: a small download.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
