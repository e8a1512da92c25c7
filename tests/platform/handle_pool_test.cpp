// Handles of the engine's objects: a freed object's handle must never reach a newer one, for
// as long as the game runs.
#include "common/handle_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_set>

namespace {

using Pool = platform::HandlePool<int>;

// A channel played and finished over and over reuses the same slot. Three times as many
// reuses as there are generations: no handle is ever issued twice, every old one stays
// stale, and the slots retired on the way are not counted as live.
TEST(HandlePool, AHandleIsNeverIssuedTwiceHoweverOftenItsSlotIsReused) {
    Pool pool;
    const int kept = 7;
    const std::uint32_t other = pool.add(kept);
    const std::uint32_t first = pool.add(0);
    std::unordered_set<std::uint32_t> issued{other, first};
    std::uint32_t current = first;
    const std::uint32_t generations = Pool::kGenerationMask + 1;
    for (std::uint32_t i = 1; i <= 3 * generations; ++i) {
        ASSERT_TRUE(pool.remove(current));
        ASSERT_EQ(pool.size(), 1u);
        current = pool.add(static_cast<int>(i));
        ASSERT_NE(current, 0u);
        ASSERT_TRUE(issued.insert(current).second) << "handle " << current << " issued again after " << i;
    }
    EXPECT_EQ(pool.get(first), nullptr);
    EXPECT_FALSE(pool.remove(first)) << "a stale handle frees nothing";
    EXPECT_EQ(*pool.get(current), static_cast<int>(3 * generations));
    EXPECT_EQ(*pool.get(other), kept);
    EXPECT_EQ(pool.size(), 2u);
    int seen = 0;
    pool.forEach([&seen](std::uint32_t, int&) { ++seen; });
    EXPECT_EQ(seen, 2) << "retired slots hold nothing";
}

TEST(HandlePool, ZeroAndForeignHandlesReachNothing) {
    Pool pool;
    const std::uint32_t h = pool.add(1);
    for (const std::uint32_t bad : {0u, h + 1, h ^ (1u << Pool::kIndexBits), 0xFFFFFFFFu})
        EXPECT_EQ(pool.get(bad), nullptr) << bad;
    EXPECT_EQ(*pool.get(h), 1);
}

}  // namespace
