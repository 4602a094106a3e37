/*
 * Checks how ResolveMatchRanges sorts parallel arrays of starts and lengths in place and settles
 * ranges that conflict. Fixed cases pin down the modes, and random input compares the function
 * with ResolveMatchRangesStepByStep, which must give the same ranges and tags. An optional third
 * array of tags moves along with the ranges and shows which of several equal ones survived.
 */
#include "text/MatchRanges.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

Ranges Resolve(const Ranges& in, int32_t touchingIsSeparate, int32_t mode) {
    IntArray starts, lengths;
    for (auto [s, l] : in) {
        starts.push_back(s);
        lengths.push_back(l);
    }
    ResolveMatchRanges(starts, lengths, touchingIsSeparate, mode, nullptr);
    // The loop below indexes lengths by the size of starts, so the two must have shrunk together.
    EXPECT_EQ(starts.size(), lengths.size());
    Ranges out;
    for (size_t i = 0; i < starts.size(); ++i) out.push_back({starts[i], lengths[i]});
    return out;
}

}  // namespace

TEST(MatchRanges, CasesByMode) {
    struct Case {
        Ranges in;
        int32_t touchingIsSeparate;
        // Mode -1 only reduces equal starts to the longest range, and mode 0 merges. In modes 1 to
        // 3 the longer range wins, and they differ on a tie: 1 keeps both, 2 the later and 3 the
        // earlier. So {0, 4} and {2, 4} give both, {2, 4} or {0, 4}.
        int32_t mode;
        Ranges expected;
    } cases[] = {
        {{}, 1, 1, {}},
        {{{4, 2}}, 0, 0, {{4, 2}}},
        {{{5, 2}, {0, 3}, {5, 4}}, 1, -1, {{0, 3}, {5, 4}}},
        {{{0, 2}, {2, 3}}, 0, 0, {{0, 5}}},
        {{{0, 2}, {2, 3}}, 1, 0, {{0, 2}, {2, 3}}},
        {{{0, 2}, {2, 3}}, 1, 1, {{0, 2}, {2, 3}}},
        {{{0, 2}, {2, 3}}, 1, 3, {{0, 2}, {2, 3}}},
        {{{0, 2}, {2, 3}}, 0, 1, {{2, 3}}},  // touching competes when touching is not separate
        {{{0, 4}, {2, 4}}, 1, 0, {{0, 6}}},
        {{{0, 4}, {2, 4}}, 1, 1, {{0, 4}, {2, 4}}},
        {{{0, 4}, {2, 4}}, 1, 2, {{2, 4}}},
        {{{0, 4}, {2, 4}}, 1, 3, {{0, 4}}},
        {{{0, 3}, {1, 5}}, 1, 1, {{1, 5}}},
        {{{0, 3}, {1, 5}}, 1, 2, {{1, 5}}},
        {{{0, 3}, {1, 5}}, 1, 3, {{1, 5}}},
        {{{0, 10}, {2, 3}, {4, 8}}, 1, 0, {{0, 12}}},
        {{{0, 10}, {2, 3}, {4, 8}}, 1, 1, {{0, 10}}},
        {{{0, 10}, {2, 3}, {4, 8}}, 1, 2, {{0, 10}}},
        {{{0, 10}, {2, 3}, {4, 8}}, 1, 3, {{0, 10}}},
        {{{0, 4}, {2, 4}, {5, 4}}, 1, 1, {{0, 4}, {2, 4}, {5, 4}}},  // each compared with the current only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "touchingIsSeparate " << c.touchingIsSeparate << " mode " << c.mode);
        EXPECT_EQ(Resolve(c.in, c.touchingIsSeparate, c.mode), c.expected);
    }
}

TEST(MatchRanges, TagsFollowTheShellSortOrderOfEqualRanges) {
    IntArray starts{5, 5}, lengths{3, 3}, tags{7, 8};
    ResolveMatchRanges(starts, lengths, 1, 3, &tags);
    EXPECT_EQ(starts, IntArray{5});
    EXPECT_EQ(tags, IntArray{8});

    // The gap-2 pass moves the second 5 in front of the first; the survivor is the one that comes
    // last after the sort, which is the first of the input here (a stable sort would keep tag 3).
    starts = {7, 5, 5, 0};
    lengths = {1, 3, 3, 1};
    tags = {1, 2, 3, 4};
    // Traced by tag, the gap-2 pass turns 1 2 3 4 into 3 4 1 2, and the gap-1 pass into 4 3 2 1.
    // Tag 2 is then the last of the two fives and stays.
    ResolveMatchRanges(starts, lengths, 1, -1, &tags);
    EXPECT_EQ(starts, (IntArray{0, 5, 7}));
    EXPECT_EQ(lengths, (IntArray{1, 3, 1}));
    EXPECT_EQ(tags, (IntArray{4, 2, 1}));
}

TEST(MatchRanges, FastPathGivesTheStepsResults) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const int32_t n = int32_t(rng() % 60);
        const bool withTags = round % 2 == 0;
        const bool distinctTags = round % 4 == 0;  // distinct tags mostly take the fast path
        IntArray starts, lengths, tags;
        for (int32_t i = 0; i < n; ++i) {
            // Up to 59 ranges share 40 possible starts and are at most 6 long, so equal starts,
            // overlaps and touching ranges all come up often.
            starts.push_back(int32_t(rng() % 40));
            lengths.push_back(1 + int32_t(rng() % 6));
            tags.push_back(distinctTags ? i : int32_t(rng() % 3));
        }
        for (int32_t mode = -1; mode <= 3; ++mode) {
            for (int32_t touching = 0; touching <= 1; ++touching) {
                // Both functions change their arrays in place, so each run needs its own copies of
                // the input.
                IntArray s1 = starts, l1 = lengths, t1 = tags, s2 = starts, l2 = lengths, t2 = tags;
                ResolveMatchRanges(s1, l1, touching, mode, withTags ? &t1 : nullptr);
                ResolveMatchRangesStepByStep(s2, l2, touching, mode, withTags ? &t2 : nullptr);
                ASSERT_EQ(s1, s2) << "round " << round << " mode " << mode;
                ASSERT_EQ(l1, l2) << "round " << round << " mode " << mode;
                if (withTags) {
                    ASSERT_EQ(t1, t2) << "round " << round << " mode " << mode;
                }
            }
        }
    }
}

TEST(MatchRanges, ShortParallelArraysAreNotOverrun) {
    // The third start has no length and is dropped before sorting, so 2 is missing from the result
    // and only 3 and 1 are put in order.
    IntArray starts{3, 1, 2}, lengths{1, 1};
    ResolveMatchRanges(starts, lengths, 1, 1, nullptr);
    EXPECT_EQ(starts, (IntArray{1, 3}));
    EXPECT_EQ(lengths, (IntArray{1, 1}));
}
