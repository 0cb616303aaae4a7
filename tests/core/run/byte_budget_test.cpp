#include "run/byte_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kld2kml {
namespace {

// A taking on a thread of its own, which the test sees waiting or done.
class Taking {
public:
    Taking(ByteBudget& budget, std::uint64_t ticket, std::size_t bytes)
        : thread_([this, &budget, ticket, bytes] {
              taken_ = budget.take(ticket, bytes);
              done_ = true;
          })
    {
    }
    ~Taking() { thread_.join(); }
    bool done() const { return done_; }
    // Whether it took its bytes, once it is done.
    bool taken()
    {
        thread_.join();
        thread_ = std::thread([] {});
        return taken_;
    }

private:
    std::atomic<bool> done_{false};
    bool taken_ = false;
    std::thread thread_;
};

// Waits until `count` takings wait on the budget.
void untilWaiting(const ByteBudget& budget, std::size_t count)
{
    while (budget.waiting() < count) std::this_thread::yield();
}

TEST(ByteBudget, ATakingPastTheBudgetWaitsUntilTheFrontGivesBack)
{
    ByteBudget budget(10);
    EXPECT_TRUE(budget.take(0, 6));
    EXPECT_TRUE(budget.take(1, 3));
    Taking third(budget, 2, 5);
    untilWaiting(budget, 1);
    EXPECT_FALSE(third.done());
    EXPECT_EQ(budget.held(), 9u);
    budget.giveBack(0);
    EXPECT_TRUE(third.taken());
    EXPECT_EQ(budget.held(), 8u);
}

TEST(ByteBudget, AHoldingLargerThanTheBudgetGoesAloneAsTheFront)
{
    ByteBudget budget(10);
    EXPECT_TRUE(budget.take(0, 2));
    Taking large(budget, 1, 50);
    untilWaiting(budget, 1);
    // A small taking after it waits for its turn, though it would fit.
    Taking small(budget, 2, 1);
    untilWaiting(budget, 2);
    budget.giveBack(0);
    EXPECT_TRUE(large.taken());
    EXPECT_EQ(budget.held(), 50u);
    untilWaiting(budget, 1);
    EXPECT_FALSE(small.done());
    budget.giveBack(1);
    EXPECT_TRUE(small.taken());
    EXPECT_EQ(budget.held(), 1u);
}

TEST(ByteBudget, TicketsLetGoHoldNothingAndTheirTakingsFail)
{
    ByteBudget budget(10);
    EXPECT_TRUE(budget.take(0, 8));
    Taking waiting(budget, 1, 5);
    untilWaiting(budget, 1);
    budget.dropBelow(3);
    EXPECT_FALSE(waiting.taken());
    EXPECT_FALSE(budget.take(2, 1));
    EXPECT_EQ(budget.held(), 0u);
    // The tickets after them take as the front.
    EXPECT_TRUE(budget.take(3, 20));
    EXPECT_EQ(budget.held(), 20u);
}

}  // namespace
}  // namespace kld2kml
