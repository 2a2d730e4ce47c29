// The form model's records and lists: line lists, entry lists, string rings
// and histories, the position tree and the field ring, and their behaviour
// when memory runs short.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "errors/error_report.h"
#include "model/records.h"
#include "platform/heap.h"
#include "script/setting_rules.h"
#include "tests/unit/test_form.h"

namespace {

using Texts = std::vector<std::string>;

// The tests drive the form model's containers directly and compare their contents as plain vectors
// of strings. Rings are read in both directions, since an insert or a move has to keep next and
// prev in step. The containers hang off the global form and take their memory from a heap whose
// limit the tests can lower, so the fixture has to raise the limit, free the lists and reset the
// accounting after a test. Rings that a test makes itself are freed by that test. The later tests
// run history_add with and without its index and expect the same results.
Texts along_next(const StringNode* head) {
    Texts texts;
    for (const StringNode* p = head->next; p != head; p = p->next) texts.push_back(p->text);
    return texts;
}

Texts along_prev(const StringNode* head) {
    Texts texts;
    for (const StringNode* p = head->prev; p != head; p = p->prev) texts.push_back(p->text);
    return texts;
}

// Line lists end in null instead of closing into a ring, and the head's own text is not part of
// the list.
Texts lines_of(const LineNode* head) {
    Texts texts;
    for (const LineNode* p = head->next; p; p = p->next) texts.push_back(p->text);
    return texts;
}

// A heap ring holding `texts` from the head along next.
StringNode* make_ring(const Texts& texts) {
    StringNode* head = new_string_node("", 0, OOM_RING_NODE);
    // ring_insert puts a node right after the head, so the texts go in from last to first: for a,
    // b it inserts b, then a, and next reads a, b.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) ring_insert(head, it->c_str());
    return head;
}

// ring_clear empties the ring but leaves its head, which is a block of its own. This is for heads
// from the heap; a head on the stack must not come here.
void free_ring(StringNode* head) {
    ring_clear(head);
    model_free(head);
}

class ModelRecords : public ::testing::Test {
protected:
    void SetUp() override {
        heap_reset_accounting();
        reset_error_record();
        new_form();
    }
    void TearDown() override {
        // A test that stopped early may have left a low limit, so the usual 64 MiB comes back
        // first.
        heap_set_limit(std::size_t{64} << 20);
        // The index belongs to a ring, so it is ended before rings are freed.
        history_index_end();
        // pop_line gives 0 for as long as it removed a line and 1 once the list is empty, which
        // ends the loop.
        while (pop_line(&form().kill_list) == 0) {
        }
        while (pop_line(&form().screen_lines) == 0) {
        }
        for (FieldEntry* list : {&form().definitions, &form().no_history, &form().history_limits}) {
            while (list->next) {
                // The strings are cleared before the entry goes, as the entry list test does too.
                // Deleting by the first entry's number removes that first entry, so the loop moves
                // on even with duplicate numbers.
                ring_clear(list->next->strings);
                delete_entry(list, list->next->number);
            }
        }
        // The root in the form is a sentinel that is not on the heap; the real tree hangs on its
        // right side.
        free_positions(form().positions.right);
        for (Field* f = form().fields.next; f != &form().fields;) {
            // The successor is read before the field is freed, because the link lies in the freed
            // block.
            Field* next = f->next;
            free_ring(f->strings);
            model_free(f);
            f = next;
        }
        // The form may be renewed only after the frees above, which find their blocks through it.
        new_form();
        heap_reset_accounting();
        reset_error_record();
    }
};

TEST_F(ModelRecords, LineListKeepsInsertionOrderAndServesAsAStack) {
    // Eight bytes hold the longest copy asked for below, 7 bytes and the terminator. The initial
    // text shows that reading an empty list leaves the buffer alone.
    char dest[8] = "keep";
    EXPECT_EQ(top_line(&form().kill_list, dest, 4), 1);
    EXPECT_EQ(pop_line(&form().kill_list), 1);
    EXPECT_STREQ(dest, "keep");

    LineNode* first = append_line(&form().kill_list, "one");
    EXPECT_EQ(first->next, nullptr);
    EXPECT_STREQ(first->text, "one");
    // push_line adds at the same end as append_line but may return null when memory is short, so
    // its result is checked.
    ASSERT_NE(push_line(&form().kill_list, "two"), nullptr);
    append_line(&form().kill_list, "ab\x82\xA0xyz");
    EXPECT_EQ(lines_of(&form().kill_list), (Texts{"one", "two", "ab\x82\xA0xyz"}));

    // The top is copied at most `max` bytes without splitting a character.
    EXPECT_EQ(top_line(&form().kill_list, dest, 3), 0);
    EXPECT_STREQ(dest, "ab");
    EXPECT_EQ(top_line(&form().kill_list, dest, 7), 0);
    EXPECT_STREQ(dest, "ab\x82\xA0xyz");

    EXPECT_EQ(pop_line(&form().kill_list), 0);
    EXPECT_EQ(lines_of(&form().kill_list), (Texts{"one", "two"}));
    EXPECT_EQ(pop_line(&form().kill_list), 0);
    EXPECT_EQ(pop_line(&form().kill_list), 0);
    EXPECT_EQ(form().kill_list.next, nullptr);
    EXPECT_EQ(pop_line(&form().kill_list), 1);
}

// Numbers may repeat in an entry list. Entries are appended, and both finding and deleting take
// the first match, so the older of the two entries for 3 hides the newer one until it is deleted.
TEST_F(ModelRecords, EntryListsAppendFindAndDeleteTheFirstWithANumber) {
    FieldEntry* a = add_entry(&form().definitions, 3, 0x11, 4, 0, "default", nullptr);
    EXPECT_EQ(a->number, 3);
    EXPECT_EQ(a->kind, 0x11);
    EXPECT_EQ(a->first, 4);
    EXPECT_EQ(a->second, 0);
    EXPECT_STREQ(a->strings->text, "default");
    EXPECT_TRUE(ring_empty(a->strings));

    // The collected strings end up in the new head's ring, in their order.
    StringNode collected;
    // The collecting head lives on the stack and needs ring_init before its first insert. Its
    // nodes move to the new entry, so nothing is left here to free.
    ring_init(&collected);
    ring_insert(&collected, "older");
    ring_insert(&collected, "newer");
    FieldEntry* b = add_entry(&form().definitions, 7, 0x40, 0, 0, "", &collected);
    EXPECT_EQ(along_next(b->strings), (Texts{"newer", "older"}));
    EXPECT_EQ(along_prev(b->strings), (Texts{"older", "newer"}));

    FieldEntry* c = add_entry(&form().definitions, 3, 0x20, 0, 0, "again", nullptr);
    EXPECT_EQ(form().definitions.next, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(find_entry(&form().definitions, 3), a);
    EXPECT_EQ(find_entry(&form().definitions, 9), nullptr);
    EXPECT_EQ(find_entry(&form().no_history, 3), nullptr);

    // Deleting a number that is not in the list changes nothing.
    delete_entry(&form().definitions, 9);
    delete_entry(&form().definitions, 3);
    EXPECT_EQ(form().definitions.next, b);
    EXPECT_EQ(find_entry(&form().definitions, 3), c);
    ring_clear(b->strings);
    delete_entry(&form().definitions, 7);
    EXPECT_EQ(form().definitions.next, c);
}

// The first number inserted, 5, becomes the root on the sentinel's right, with 2 and 8 below it on
// the left and right. The second 5 is turned away with -1 and must not overwrite the width, column
// or row already there.
TEST_F(ModelRecords, PositionTreeRefusesADuplicateAndKeepsTheFirst) {
    EXPECT_EQ(insert_position(&form().positions, 5, 10, 3, 1), 0);
    EXPECT_EQ(insert_position(&form().positions, 2, 4, 1, 2), 0);
    EXPECT_EQ(insert_position(&form().positions, 8, 6, 1, 3), 0);
    EXPECT_EQ(insert_position(&form().positions, 5, 99, 99, 99), -1);
    EXPECT_EQ(form().positions.left, nullptr);
    PositionNode* five = form().positions.right;
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->number, 5);
    EXPECT_EQ(five->width, 10);
    EXPECT_EQ(five->column, 3);
    EXPECT_EQ(five->row, 1);
    ASSERT_NE(five->left, nullptr);
    ASSERT_NE(five->right, nullptr);
    EXPECT_EQ(five->left->number, 2);
    EXPECT_EQ(five->right->number, 8);
}

TEST_F(ModelRecords, FieldRingIsInNumberOrderAndWraps) {
    // Inserted out of order on purpose: 5 ends up as the right child of 2, so a walk that missed
    // inner subtrees would lose it.
    insert_position(&form().positions, 7, 3, 20, 1);
    insert_position(&form().positions, 2, 5, 1, 2);
    insert_position(&form().positions, 5, 2, 9, 3);
    build_field_ring(&form().fields, &form().positions);

    std::vector<int> numbers;
    for (Field* f = form().fields.next; f != &form().fields; f = f->next) numbers.push_back(f->number);
    EXPECT_EQ(numbers, (std::vector<int>{2, 5, 7}));
    std::vector<int> backwards;
    for (Field* f = form().fields.prev; f != &form().fields; f = f->prev) backwards.push_back(f->number);
    EXPECT_EQ(backwards, (std::vector<int>{7, 5, 2}));

    // Moving on steps over the sentinel.
    auto forward = [](Field* f) { return f->next == &form().fields ? form().fields.next : f->next; };
    auto backward = [](Field* f) { return f->prev == &form().fields ? form().fields.prev : f->prev; };
    Field* seven = find_field(&form().fields, 7);
    Field* two = find_field(&form().fields, 2);
    ASSERT_NE(seven, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(forward(seven), two);
    EXPECT_EQ(backward(two), seven);
    EXPECT_EQ(find_field(&form().fields, 3), nullptr);

    Field* f = find_field(&form().fields, 2);
    EXPECT_EQ(f->width, 5);
    EXPECT_EQ(f->column, 1);
    EXPECT_EQ(f->row, 2);
    EXPECT_EQ(f->flags, KIND_TEXT);
    EXPECT_EQ(f->home, 0);
    EXPECT_EQ(f->history.count, 0);
    // Building the ring leaves the limit at 0; the default or per-field limit is set later, during
    // linking.
    EXPECT_EQ(f->history.limit, 0);
    EXPECT_EQ(f->history.off, false);
    EXPECT_EQ(f->choices.current, 0);
    EXPECT_EQ(f->choices.count, 0);
    EXPECT_EQ(f->choices.initial, 0);
    EXPECT_STREQ(f->value, "");
    EXPECT_STREQ(f->strings->text, "");
    EXPECT_TRUE(ring_empty(f->strings));
    // The value and the head text have room for the whole width.
    std::memset(f->value, 'v', 5);
    std::memset(f->strings->text, 'd', 5);
    // Five bytes were written and no terminator, so the comparison also shows that the byte after
    // them was already zero.
    EXPECT_STREQ(f->value, "vvvvv");
    EXPECT_STREQ(f->strings->text, "ddddd");
}

// A field holds exactly width + 1 value bytes, and its head node exactly
// width + 1 text bytes, so that a small heap goes as far as it can.
TEST_F(ModelRecords, FieldAndItsHeadAreSizedForExactlyTheWidth) {
    std::size_t before = heap_in_use();
    // The heap charges more than the size asked for. A block of 1 byte reveals the extra, which is
    // then counted once for the field and once for its head node.
    void* probe = model_alloc(1, OOM_RING_NODE);
    const std::size_t overhead = heap_in_use() - before - 1;  // the heap's charge per block
    model_free(probe);

    // The position goes in before the second reading, so that its own block is not counted.
    insert_position(&form().positions, 4, 6, 1, 1);
    before = heap_in_use();
    build_field_ring(&form().fields, form().positions.right);
    // A width of 6 needs 7 bytes with the terminator, once for the value and once for the head's
    // text.
    EXPECT_EQ(heap_in_use() - before, (sizeof(Field) + 7 + overhead) + (sizeof(StringNode) + 7 + overhead));
}

// A sentinel without a tree below it gives a ring whose sentinel links to itself, so loops over
// the fields end at once.
TEST_F(ModelRecords, EmptyTreeMakesAnEmptyRing) {
    build_field_ring(&form().fields, &form().positions);
    EXPECT_EQ(form().fields.next, &form().fields);
    EXPECT_EQ(form().fields.prev, &form().fields);
}

// Inserting after a node other than the head puts the text in the middle: a2 lands between a and
// b. Dropping two removes d and c, the nodes nearest the head on the prev side. Dropping as many
// as there are leaves an empty ring that can be used again.
TEST_F(ModelRecords, RingInsertGoesRightAfterTheNodeAndDropOldestTakesFromThePrevSide) {
    StringNode* head = make_ring({"a", "b", "c", "d"});
    EXPECT_EQ(along_prev(head), (Texts{"d", "c", "b", "a"}));
    ring_insert(head->next, "a2");
    EXPECT_EQ(along_next(head), (Texts{"a", "a2", "b", "c", "d"}));
    ring_drop_oldest(head, 2);
    EXPECT_EQ(along_next(head), (Texts{"a", "a2", "b"}));
    EXPECT_EQ(along_prev(head), (Texts{"b", "a2", "a"}));
    ring_drop_oldest(head, 3);
    EXPECT_TRUE(ring_empty(head));
    ring_insert(head, "x");
    ring_clear(head);
    EXPECT_TRUE(ring_empty(head));
    free_ring(head);
}

TEST_F(ModelRecords, NewStringNodeHasRoomForTheLargerOfTextAndRoom) {
    StringNode* node = new_string_node("abc", 8, OOM_RING_NODE);
    EXPECT_STREQ(node->text, "abc");
    EXPECT_TRUE(ring_empty(node));
    std::memset(node->text, 'x', 8);
    // Index 8 must be writable: the room counts characters, and the terminator comes on top.
    node->text[8] = '\0';
    model_free(node);
    // Here the text is longer than the room of 2, so its own length decides the size.
    node = new_string_node("abcdef", 2, OOM_RING_NODE);
    EXPECT_STREQ(node->text, "abcdef");
    model_free(node);
}

// The three lists are given from the head along next, newest first.
struct MergeCase {
    bool dedup;
    Texts dest;
    Texts src;
    Texts expected;
};

TEST_F(ModelRecords, RingMergePutsSourceFirstAndDropsOneOlderCopyPerString) {
    // With de-duplication, a source string removes the first equal string it finds in the
    // destination. Merging one a into a, b, a drops the front a and keeps the last; merging two of
    // them drops both.
    const std::vector<MergeCase> cases = {
        {true, {"a", "b", "c"}, {"b", "x"}, {"b", "x", "a", "c"}},
        {false, {"a", "b", "c"}, {"b", "x"}, {"b", "x", "a", "b", "c"}},
        {true, {"a", "b", "a"}, {"a"}, {"a", "b", "a"}},
        {true, {"a", "b", "a"}, {"a", "a"}, {"a", "a", "b"}},
        {true, {"a"}, {}, {"a"}},
        {true, {}, {"p", "q"}, {"p", "q"}},
    };
    for (const auto& c : cases) {
        StringNode* dest = make_ring(c.dest);
        StringNode* src = make_ring(c.src);
        ring_merge(dest, src, c.dedup);
        EXPECT_EQ(along_next(dest), c.expected);
        // The same strings must come out backwards along prev, which catches a splice that set the
        // links in one direction only.
        Texts reversed(c.expected.rbegin(), c.expected.rend());
        EXPECT_EQ(along_prev(dest), reversed);
        // The nodes have moved to the destination. The source head stays as an empty ring and is
        // still the caller's to free.
        EXPECT_TRUE(ring_empty(src));
        free_ring(dest);
        free_ring(src);
    }
}

// The result is 1 when an equal string was found and moved, and 0 when a new one was added.
struct AddCase {
    bool dedup;
    const char* text;
    int result;
    Texts after;
};

TEST_F(ModelRecords, HistoryAddMovesAnEqualStringToTheFront) {
    // Without de-duplication nothing is looked up, so adding c gives a second c instead of moving
    // the old one. The empty string counts as a string like the others.
    const std::vector<AddCase> cases = {
        {true, "new", 0, {"new", "a", "b", "c"}},
        {true, "a", 1, {"a", "b", "c"}},
        {true, "c", 1, {"c", "a", "b"}},
        {true, "", 0, {"", "a", "b", "c"}},
        {false, "a", 0, {"a", "a", "b", "c"}},
        {false, "c", 0, {"c", "a", "b", "c"}},
    };
    for (const auto& c : cases) {
        // A fresh ring per case, because history_add changes the ring it is given.
        StringNode* head = make_ring({"a", "b", "c"});
        EXPECT_EQ(history_add(head, c.text, c.dedup), c.result) << c.text;
        EXPECT_EQ(along_next(head), c.after) << c.text;
        Texts reversed(c.after.rbegin(), c.after.rend());
        EXPECT_EQ(along_prev(head), reversed) << c.text;
        free_ring(head);
    }
    // The head's own text is no history string.
    StringNode* head = new_string_node("dflt", 0, OOM_RING_NODE);
    EXPECT_EQ(history_add(head, "dflt", true), 0);
    EXPECT_EQ(along_next(head), (Texts{"dflt"}));
    free_ring(head);
}

TEST_F(ModelRecords, GrowthIsRefusedQuietlyWhileTheReserveIsShort) {
    StringNode* head = make_ring({"a", "b"});
    append_line(&form().kill_list, "kept");
    // Leaves 8192 bytes free, too little for the calls that are allowed to refuse. They must
    // report it by null or -1, leave the list as it was and not end the program.
    heap_set_limit(heap_in_use() + 8192);

    EXPECT_EQ(push_line(&form().kill_list, "lost"), nullptr);
    EXPECT_EQ(lines_of(&form().kill_list), (Texts{"kept"}));
    EXPECT_EQ(history_add(head, "new", true), -1);
    EXPECT_EQ(history_add(head, "b", true), 1);  // found strings still move
    EXPECT_EQ(along_next(head), (Texts{"b", "a"}));
    // Without de-duplication an equal string needs a node of its own, so this is refused although
    // b is in the ring.
    EXPECT_EQ(history_add(head, "b", false), -1);
    EXPECT_EQ(along_next(head), (Texts{"b", "a"}));
    // The reserve itself still serves the allocations that must not fail.
    EXPECT_NE(append_line(&form().screen_lines, "row"), nullptr);
    EXPECT_TRUE(memory_low(8192));
    heap_set_limit(std::size_t{64} << 20);
    EXPECT_FALSE(memory_low(8192));
    free_ring(head);
}

// The site is the number that the error record must hold after the allocation has failed.
struct SiteCase {
    int site;
    std::function<void()> allocate;
};

TEST_F(ModelRecords, EachAllocationEndsTheProgramWithItsSite) {
    StringNode* ring = make_ring({});
    StringNode collected;
    ring_init(&collected);
    // Placed while there is still memory, so that the fourth case has a field to build.
    insert_position(&form().positions, 4, 6, 1, 1);
    const std::vector<SiteCase> cases = {
        {1, [] { append_line(&form().screen_lines, "x"); }},
        {2, [&] { add_entry(&form().definitions, 1, KIND_TEXT, 0, 0, "d", &collected); }},
        {3, [] { insert_position(&form().positions, 9, 1, 1, 1); }},
        {4, [] { build_field_ring(&form().fields, &form().positions); }},
        {5, [&] { ring_insert(ring, "x"); }},
        {5, [&] { model_alloc(1, OOM_RING_NODE); }},
    };
    for (const auto& c : cases) {
        reset_error_record();
        // With the limit at what is already in use, the next allocation must fail, whatever its
        // size.
        heap_set_limit(heap_in_use());
        // Stays 0 when nothing is thrown, which then fails the comparison with 2.
        int status = 0;
        try {
            c.allocate();
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        heap_set_limit(std::size_t{64} << 20);
        EXPECT_EQ(status, 2) << "site " << c.site;
        EXPECT_EQ(error_record.oom_site, c.site);
    }
    // The failed insert must not have linked a half-made node into the ring.
    EXPECT_TRUE(ring_empty(ring));
    free_ring(ring);
}

// The same operations on two equal rings, one through the index, must give
// equal answers and equal rings, duplicates already in the ring included.
TEST_F(ModelRecords, IndexedHistoryAddMatchesTheScan) {
    const Texts start = {"a", "b", "a", "c", "b", "d", "a"};
    StringNode* plain = make_ring(start);
    StringNode* indexed = make_ring(start);
    // The index covers this ring alone, so the other one goes through the plain scan.
    history_index_begin(indexed);

    bool dedup = true;
    // The fixed seed repeats the same steps in each run, so a failing step number can be
    // reproduced. Of 100 rolls, 5 switch de-duplication, 7 drop up to two strings and 88 add one.
    std::mt19937 random(12345);
    const char* alphabet[] = {"a", "b", "c", "d", "e", "f", "g", "h", "", "\x82\xA0"};
    for (int step = 0; step < 3000; ++step) {
        unsigned roll = random() % 100;
        if (roll < 5) {
            dedup = !dedup;
        } else if (roll < 12) {
            int n = static_cast<int>(random() % 3);
            // Keeps the count within the ring's size, so the drops do not ask for more strings
            // than there are.
            if (static_cast<int>(along_next(plain).size()) < n) n = 0;
            ring_drop_oldest(plain, n);
            // Dropping through the ring also has to keep the index right: a later add must not
            // find a string that is gone.
            ring_drop_oldest(indexed, n);
        } else {
            const char* text = alphabet[random() % 10];
            int expected = history_add(plain, text, dedup);
            ASSERT_EQ(history_add(indexed, text, dedup), expected) << "step " << step;
        }
        // Compare node by node, so that moving the wrong duplicate shows.
        ASSERT_EQ(along_next(indexed), along_next(plain)) << "step " << step;
        ASSERT_EQ(along_prev(indexed), along_prev(plain)) << "step " << step;
    }
    // The index is ended while its ring still exists.
    history_index_end();
    free_ring(plain);
    free_ring(indexed);
}

TEST_F(ModelRecords, IndexedHistoryAddMovesTheFirstOfExistingDuplicates) {
    StringNode* head = make_ring({"x", "b", "y", "b"});
    // The node itself is remembered, not its text, so the check below can tell a moved node from a
    // new one and the first b from the second.
    StringNode* first_b = head->next->next;
    history_index_begin(head);
    EXPECT_EQ(history_add(head, "b", true), 1);
    EXPECT_EQ(head->next, first_b);
    EXPECT_EQ(along_next(head), (Texts{"b", "x", "y", "b"}));
    // The y moves to the front, giving y, b, x, b. Then z is new and goes before it, and the
    // second z finds the one just added.
    EXPECT_EQ(history_add(head, "y", true), 1);
    EXPECT_EQ(history_add(head, "z", true), 0);
    EXPECT_EQ(history_add(head, "z", true), 1);
    EXPECT_EQ(along_next(head), (Texts{"z", "y", "b", "x", "b"}));
    history_index_end();
    free_ring(head);
}

// A ring read from a file never holds more strings than the largest limit
// keeps: the oldest go as the newer ones come, de-duplicated or not.
TEST_F(ModelRecords, IndexedRingKeepsNoMoreThanAnyLimitCan) {
    for (bool dedup : {true, false}) {
        SCOPED_TRACE(dedup);
        StringNode* head = make_ring({"oldest"});
        history_index_begin(head);
        for (int i = 0; i < 40000; ++i) {
            char text[16];
            // The numbers run from 0 to 38999 and then again from 0 to 999. When s0 comes back,
            // the ring holds s6233 to s38999, so the repeats count as new strings even with
            // de-duplication. Both rounds therefore end with the same size and with s999 in front.
            std::snprintf(text, sizeof text, "s%d", i % 39000);
            history_add(head, text, dedup);
        }
        history_index_end();
        Texts kept = along_next(head);
        EXPECT_EQ(kept.size(), 32767u);
        EXPECT_EQ(kept.front(), "s999");
        EXPECT_EQ(std::find(kept.begin(), kept.end(), "oldest"), kept.end());
        free_ring(head);
    }
}

}  // namespace
