// The four searches over a history ring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/linking.h"
#include "model/records.h"
#include "platform/heap.h"
#include "script/setting_rules.h"
#include "tests/param_name.h"
#include "tests/unit/test_form.h"

namespace {

using Finder = StringNode* (*)(bool, StringNode*, StringNode*, StringNode*, const char*, bool);

class FieldsSearch : public ::testing::Test {
protected:
    void SetUp() override {
        new_form();
        heap_reset_accounting();
    }
    // Builds a ring whose strings, from the head along next, are `texts`.
    StringNode* ring(const std::vector<const char*>& texts) {
        StringNode* head = new_string_node("", 0, OOM_RING_NODE);
        for (auto t = texts.rbegin(); t != texts.rend(); ++t) ring_insert(head, *t);
        return head;
    }
    static std::string text_of(const StringNode* node) { return node ? node->text : "<none>"; }
    static StringNode* nth(StringNode* head, int n) {  // 1: the head's next
        StringNode* s = head;
        while (n-- > 0) s = s->next;
        return s;
    }
};

// One search series of the form loop: the first search sets `first`, later
// ones start at the last hit; a miss puts the pattern back and ends it.
struct Series {
    StringNode* head;
    StringNode* browse;
    std::string value;
    std::string pattern;
    bool first = true;

    std::string step(Finder find, bool fold) {
        if (first) pattern = value;
        StringNode* hit = find(first, head, browse, head, pattern.c_str(), fold);
        if (!hit) {
            browse = head;
            value = pattern;
            first = true;
            return "<none>";
        }
        first = false;
        browse = hit;
        value = hit->text;
        return value;
    }
};

TEST_F(FieldsSearch, SeriesFindsEachMatchThenPutsThePatternBack) {
    StringNode* head = ring({"abc", "abd", "xyz"});
    Series series{head, head, "ab", ""};
    EXPECT_EQ(series.step(ring_find_prefix_next, false), "abc");
    EXPECT_EQ(series.step(ring_find_prefix_next, false), "abd");
    EXPECT_EQ(series.step(ring_find_prefix_next, false), "<none>");
    EXPECT_EQ(series.value, "ab");
    EXPECT_EQ(series.browse, head);
    EXPECT_EQ(series.step(ring_find_prefix_next, false), "abc");
}

TEST_F(FieldsSearch, SeriesBackwardStartsAtTheOldest) {
    StringNode* head = ring({"abc", "xab", "abd", "xyz"});
    Series series{head, head, "ab", ""};
    EXPECT_EQ(series.step(ring_find_prefix_prev, false), "abd");
    EXPECT_EQ(series.step(ring_find_prefix_prev, false), "abc");
    EXPECT_EQ(series.step(ring_find_prefix_prev, false), "<none>");

    Series contains{head, head, "ab", ""};
    EXPECT_EQ(contains.step(ring_find_text_prev, false), "abd");
    EXPECT_EQ(contains.step(ring_find_text_prev, false), "xab");
    EXPECT_EQ(contains.step(ring_find_text_prev, false), "abc");
    EXPECT_EQ(contains.step(ring_find_text_prev, false), "<none>");
}

struct MatchCase {
    Finder find;
    const char* pattern;
    bool fold;
    const char* found;  // nullptr: none
};

class FieldsSearchMatch : public FieldsSearch, public ::testing::WithParamInterface<MatchCase> {};

// Each search goes once around the ring of "", "ABc", "xbd", "\x82\x41", "\x82\x61b"
// (from the head along next), starting at the head with `first` set.
TEST_P(FieldsSearchMatch, ComparisonOfEachSearch) {
    const MatchCase& c = GetParam();
    StringNode* head = ring({"", "ABc", "xbd", "\x82\x41", "\x82\x61" "b"});
    StringNode* hit = c.find(true, head, head, head, c.pattern, c.fold);
    EXPECT_EQ(text_of(hit), c.found ? c.found : "<none>") << c.pattern << " fold " << c.fold;
}

std::string fields_search_match_name(const ::testing::TestParamInfo<MatchCase>& info) {
    const MatchCase& c = info.param;
    std::string text = c.find == ring_find_prefix_next   ? "prefix next "
                       : c.find == ring_find_prefix_prev ? "prefix prev "
                       : c.find == ring_find_text_next   ? "text next "
                                                         : "text prev ";
    text += *c.pattern ? c.pattern : "nothing";
    if (c.fold) text += " folded";
    return param_name(text, info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldsSearchMatch,
    ::testing::Values(
        // an empty pattern: every text for prefixes, every non-empty one for substrings
        MatchCase{ring_find_prefix_next, "", false, ""}, MatchCase{ring_find_prefix_next, "", true, ""},
        MatchCase{ring_find_text_next, "", false, "ABc"}, MatchCase{ring_find_text_next, "", true, "ABc"},
        MatchCase{ring_find_prefix_prev, "", false, "\x82\x61" "b"},
        MatchCase{ring_find_text_prev, "", false, "\x82\x61" "b"},
        // exact and folding comparisons
        MatchCase{ring_find_prefix_next, "ab", false, nullptr},
        MatchCase{ring_find_prefix_next, "ab", true, "ABc"},
        MatchCase{ring_find_prefix_next, "ABc", false, "ABc"},
        MatchCase{ring_find_prefix_next, "ABcd", true, nullptr},
        MatchCase{ring_find_prefix_next, "bd", false, nullptr},
        MatchCase{ring_find_text_next, "bd", false, "xbd"}, MatchCase{ring_find_text_next, "BD", false, nullptr},
        MatchCase{ring_find_text_next, "BD", true, "xbd"}, MatchCase{ring_find_text_prev, "b", false, "\x82\x61" "b"},
        MatchCase{ring_find_text_prev, "B", true, "\x82\x61" "b"},
        MatchCase{ring_find_text_prev, "B", false, "ABc"},
        // double-byte characters: never folded, never matched in their middle
        MatchCase{ring_find_prefix_next, "\x82\x61", true, "\x82\x61" "b"},
        MatchCase{ring_find_prefix_prev, "\x82\x41", true, "\x82\x41"},
        MatchCase{ring_find_text_next, "A", false, "ABc"}, MatchCase{ring_find_text_prev, "A", false, "ABc"},
        MatchCase{ring_find_text_prev, "a", true, "ABc"}, MatchCase{ring_find_text_prev, "a", false, nullptr}),
    fields_search_match_name);

TEST_F(FieldsSearch, WalkRunsFromTheNeighbourUpToAndIncludingStop) {
    StringNode* head = ring({"a1", "a2", "a3", "a4"});
    StringNode* a1 = nth(head, 1);
    StringNode* a2 = nth(head, 2);
    StringNode* a3 = nth(head, 3);
    StringNode* a4 = nth(head, 4);
    // Without first the walk leaves the start's neighbour out only when it
    // is the stop: from a1 to a3 it visits a2 and a3.
    EXPECT_EQ(ring_find_prefix_next(false, head, a1, a3, "a", false), a2);
    EXPECT_EQ(ring_find_prefix_next(false, head, a1, a3, "a3", false), a3);
    EXPECT_EQ(ring_find_prefix_next(false, head, a1, a3, "a4", false), nullptr);
    EXPECT_EQ(ring_find_prefix_prev(false, head, a4, a2, "a2", false), a2);
    EXPECT_EQ(ring_find_prefix_prev(false, head, a4, a2, "a1", false), nullptr);
    // Start and stop the same: nothing without first, the whole ring with it.
    EXPECT_EQ(ring_find_text_next(false, head, a2, a2, "a", false), nullptr);
    EXPECT_EQ(ring_find_text_next(true, head, a2, a2, "a", false), a3);
    EXPECT_EQ(ring_find_text_next(true, head, a2, a2, "a2", false), a2);
    EXPECT_EQ(ring_find_text_prev(true, head, a2, a2, "a2", false), a2);
    EXPECT_EQ(ring_find_text_prev(true, head, a2, a2, "a1", false), a1);
    // The skip node is never matched, whatever its text.
    std::strcpy(head->text, "");
    EXPECT_EQ(ring_find_prefix_next(true, head, a4, a4, "", false), a1);
    EXPECT_EQ(ring_find_prefix_next(true, a1, head, head, "", false), a2);
}

TEST_F(FieldsSearch, EmptyRingFindsNothing) {
    StringNode* head = ring({});
    EXPECT_EQ(ring_find_prefix_next(true, head, head, head, "", false), nullptr);
    EXPECT_EQ(ring_find_text_prev(true, head, head, head, "", true), nullptr);
}

}  // namespace
