/*
 * A ticketed byte budget kept under one mutex. take waits on a condition variable until its
 * ticket's turn and room allow it; giveBack and dropBelow release holdings, move the front, and
 * wake every waiter to check again.
 */
#include "run/byte_budget.h"

namespace kld2kml {

bool ByteBudget::take(std::uint64_t ticket, std::size_t bytes)
{
    std::unique_lock lock(mutex_);
    // Let-go tickets pass at once, only to fail. Otherwise only the ticket whose turn it is may
    // take: with budget 10 and 8 held, a non-front take of 4 waits, while the front's take goes
    // ahead.
    const auto mayTake = [&] {
        return ticket < dropped_ || (ticket == nextTake_ && (ticket == front_ || held_ + bytes <= bytes_));
    };
    if (!mayTake()) {
        ++waiting_;
        changed_.wait(lock, mayTake);
        --waiting_;
    }
    if (ticket < dropped_) return false;
    holdings_[ticket] += bytes;
    held_ += bytes;
    nextTake_ = ticket + 1;
    lock.unlock();
    changed_.notify_all();
    return true;
}

void ByteBudget::giveBack(std::uint64_t ticket)
{
    {
        const std::lock_guard lock(mutex_);
        if (const auto holding = holdings_.find(ticket); holding != holdings_.end()) {
            held_ -= holding->second;
            holdings_.erase(holding);
        }
        if (ticket >= front_) front_ = ticket + 1;
    }
    changed_.notify_all();
}

void ByteBudget::dropBelow(std::uint64_t ticket)
{
    {
        const std::lock_guard lock(mutex_);
        // The map is ordered by ticket, so erasing from its beginning removes exactly the holdings
        // below `ticket`.
        while (!holdings_.empty() && holdings_.begin()->first < ticket) {
            held_ -= holdings_.begin()->second;
            holdings_.erase(holdings_.begin());
        }
        if (ticket > dropped_) dropped_ = ticket;
        if (ticket > front_) front_ = ticket;
        if (ticket > nextTake_) nextTake_ = ticket;
    }
    changed_.notify_all();
}

std::size_t ByteBudget::waiting() const
{
    const std::lock_guard lock(mutex_);
    return waiting_;
}

std::size_t ByteBudget::held() const
{
    const std::lock_guard lock(mutex_);
    return held_;
}

}  // namespace kld2kml
