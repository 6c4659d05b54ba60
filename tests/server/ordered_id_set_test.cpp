#include "server/ordered_id_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Counts the work the set does, so its growth is checked without a clock.
long g_steps = 0;
struct CountingHash {
    size_t operator()(int id) const {
        ++g_steps;
        return std::hash<int>{}(id);
    }
};
struct CountingEqual {
    bool operator()(int a, int b) const {
        ++g_steps;
        return a == b;
    }
};
using CountedSet = Server::OrderedIdSet<int, CountingHash, CountingEqual>;

TEST(OrderedIdSet, KeepsFirstAddedOrderAndCollapsesDuplicates) {
    Server::OrderedIdSet<std::string> set;
    for (const char* id : {"4", "9", "4", "x", "9"}) set.Add(id);
    EXPECT_EQ(set.Items(), (std::vector<std::string>{"4", "9", "x"}));
    EXPECT_TRUE(set.Contains("x"));
    EXPECT_FALSE(set.Contains("5"));
    EXPECT_FALSE(set.Add("4"));
    set.Clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.Contains("4"));
    EXPECT_TRUE(set.Add("4"));
}

// A content cache of n ids is loaded (every id added, some twice) and then asked about each
// catalogue entry. Sixteen times the ids must cost about sixteen times the work; walking the
// list for every id made it 256 times.
TEST(OrderedIdSet, WorkGrowsWithTheNumberOfIdsNotWithItsSquare) {
    auto workFor = [](int n) {
        g_steps = 0;
        CountedSet set;
        for (int i = 0; i < n; ++i) set.Add(i * 7919);
        for (int i = 0; i < n; i += 2) set.Add(i * 7919);
        int found = 0;
        for (int i = 0; i < 2 * n; ++i) found += set.Contains(i * 7919) ? 1 : 0;
        EXPECT_EQ(found, n);
        EXPECT_EQ(set.size(), static_cast<size_t>(n));
        EXPECT_EQ(set.Items()[static_cast<size_t>(n) - 1], (n - 1) * 7919);
        return g_steps;
    };
    const long small = workFor(1000);
    const long large = workFor(16000);
    EXPECT_LT(large, small * 16 * 2) << "small " << small << ", large " << large;
}

}  // namespace
