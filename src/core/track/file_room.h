#pragma once

// Room for a file's bytes, in large pages where the system gives them on request.

#include <cstddef>

namespace kld2kml {

// Room for a file's bytes (file_room_posix.cpp, file_room_win32.cpp). A large
// room is taken in whole large pages where the system gives them on request:
// the read then takes a few page faults in place of one per 4 KiB, which on a
// large file costs more than the copy. Freed with the size it was taken for.
void* fileRoom(std::size_t bytes);
void freeFileRoom(void* room, std::size_t bytes) noexcept;

}  // namespace kld2kml
