// Room for a file's bytes on Windows: the allocator's own pages (large pages
// there need a privilege that a user's program does not hold).

#include "track/file_room.h"

#include <new>

namespace kld2kml {

void* fileRoom(std::size_t bytes)
{
    return ::operator new(bytes);
}

void freeFileRoom(void* room, std::size_t) noexcept
{
    ::operator delete(room);
}

}  // namespace kld2kml
