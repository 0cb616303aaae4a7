#pragma once

// The bytes of documents formed but not yet committed that a run lets be in flight at once.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace kld2kml {

// A budget of bytes held by tickets, numbered in the order their holdings
// are given back: each once the writer has committed what it held, the
// lowest first. Tickets take in their order. A taking waits until it fits
// beside what is held, except the front's (the lowest ticket not given
// back): nothing is held before it, and nothing after it takes first, so a
// holding larger than the whole budget goes alone, as the front, and never
// waits for ever. What is held is never more than the budget or one holding.
class ByteBudget {
public:
    explicit ByteBudget(std::size_t bytes) : bytes_(bytes) {}

    // Holds `bytes` more for `ticket`, once they may be; false, holding
    // nothing, when the ticket was let go (dropBelow) before or while waiting.
    bool take(std::uint64_t ticket, std::size_t bytes);
    // Gives back what `ticket` holds, the front's: the next ticket is the front.
    void giveBack(std::uint64_t ticket);
    // Lets every ticket below `ticket` go: what they hold is no longer
    // counted, and their takings, waiting or to come, fail; `ticket` is the front.
    void dropBelow(std::uint64_t ticket);

    // How many takings are waiting: for a test to know that one waits.
    std::size_t waiting() const;
    // The bytes held now.
    std::size_t held() const;

private:
    const std::size_t bytes_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, std::size_t> holdings_;
    std::size_t held_ = 0;
    std::uint64_t front_ = 0;
    std::uint64_t nextTake_ = 0;  // the ticket whose turn it is to take
    std::uint64_t dropped_ = 0;  // the tickets below it are let go
    std::size_t waiting_ = 0;
};

}  // namespace kld2kml
