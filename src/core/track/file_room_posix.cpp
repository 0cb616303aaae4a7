// Room for a file's bytes on POSIX systems: a large room in large pages where
// madvise takes MADV_HUGEPAGE (Linux), in the allocator's own pages elsewhere.

#include "track/file_room.h"

#include <sys/mman.h>

#include <new>

namespace kld2kml {

namespace {

#ifdef MADV_HUGEPAGE
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Whether a room of `bytes` is taken in large pages; its freeing asks the same.
bool inLargePages(std::size_t bytes)
{
    return bytes >= kLargePage;
}

// The room a file of `bytes` takes in large pages: whole ones, so that none
// of it falls back to small pages at either end.
std::size_t largeRoom(std::size_t bytes)
{
    if (bytes > static_cast<std::size_t>(-1) - (kLargePage - 1)) throw std::bad_alloc();
    return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}
#endif

}  // namespace

void* fileRoom(std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (inLargePages(bytes)) {
        const std::size_t room = largeRoom(bytes);
        void* pages = ::operator new(room, std::align_val_t{kLargePage});
        ::madvise(pages, room, MADV_HUGEPAGE);
        return pages;
    }
#endif
    return ::operator new(bytes);
}

void freeFileRoom(void* room, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifdef MADV_HUGEPAGE
    if (inLargePages(bytes)) {
        ::operator delete(room, std::align_val_t{kLargePage});
        return;
    }
#endif
    ::operator delete(room);
}

}  // namespace kld2kml
