// The form loop driven by typed keys on forms built in code. Most checks
// read the command lines a run writes, which show the field values the
// loop leaves.
#include "loop_test_support.h"

#include <unistd.h>

#include "driver/history_file.h"
#include "platform/input_method.h"
#include "terminal/terminal_strings.h"

using namespace loop_test;

namespace {

// Keys with the default key map.
const std::string ESC = "\x1b";
const std::string RUN = "\r";
const std::string RUN_EXIT = "\x11";
const std::string PREV = "\x05";
const std::string NEXT = "\x18";
const std::string CLEAR = "\x03";
const std::string HIST_BACK = "\x1a";
const std::string HIST_FORWARD = "\x17";
const std::string CUT = "\x19";
const std::string COPY = "\x0b";
const std::string PASTE = "\t";
const std::string PASTE_POP = "\x0f";
const std::string DEFAULT = "\x0c";
const std::string SWAP = "\x02";
const std::string TOGGLE = "\x16";

// Output line "[>1][>2]..." for fields 1..n.
void output_fields(int n) {
    std::vector<Piece> pieces;
    for (int i = 1; i <= n; ++i) {
        pieces.push_back(lit("["));
        pieces.push_back(ref(i));
        pieces.push_back(lit("]"));
    }
    // The pieces form a single command line, so a run with n fields adds one line to the output
    // that the tests compare.
    add_output(pieces);
}

// The keys leave out the final RUN_EXIT and the expected output leaves out the final newline; the
// tests add both.
struct KeysCase {
    const char* name;
    std::string keys;
    std::string out;
};

// Lets the test framework print a failing case by its name instead of dumping the control bytes of
// its keys.
std::ostream& operator<<(std::ostream& os, const KeysCase& c) { return os << c.name; }

}  // namespace

// Fields 1 and 3 read-only, 2 and 4 editable: a read-only field is passed
// over in the direction of the last move, and the ring wraps both ways.
class LoopReadOnlyPass : public LoopTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(LoopReadOnlyPass, EditsTheExpectedField) {
    // An entry reads number, width, column, row: field 2 is 4 columns wide and starts at column 6
    // of row 1.
    place_fields({{1, 4, 1, 1}, {2, 4, 6, 1}, {3, 4, 11, 1}, {4, 4, 16, 1}});
    make_text(1, "R1", {}, KIND_TEXT | FLAG_READ_ONLY);
    make_text(3, "R3", {}, KIND_TEXT | FLAG_READ_ONLY);
    output_fields(4);
    LoopResult r = run_loop(GetParam().keys + RUN_EXIT);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, GetParam().out + "\n");
}

// The start already passes over field 1, so typing lands in field 2. NEXT NEXT goes 2, (3), 4,
// then wraps over (1) to 2, which gives c in field 2. PREV from 2 passes (1) and wraps to 4. In
// the last case the cursor of field 2 is still behind the a on return; a cursor sent home would
// give ca.
INSTANTIATE_TEST_SUITE_P(
    Moves, LoopReadOnlyPass,
    ::testing::Values(KeysCase{"StartSkipsFirstReadOnly", "a", "[R1][a][R3][]"},
                      KeysCase{"ForwardSkipsReadOnly", NEXT + "b", "[R1][][R3][b]"},
                      KeysCase{"ForwardWrapsPastReadOnlyFirst", NEXT + NEXT + "c", "[R1][c][R3][]"},
                      KeysCase{"BackwardWrapsToLast", PREV + "d", "[R1][][R3][d]"},
                      KeysCase{"BackwardSkipsReadOnly", NEXT + PREV + "e", "[R1][e][R3][]"},
                      KeysCase{"CursorKeptOnReturn", "a" + NEXT + PREV + "c", "[R1][ac][R3][]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopTest, AllReadOnlyWaitsForCommandsAndActsOnCurrentField) {
    place_fields({{1, 4, 1, 1}, {2, 4, 6, 1}});
    make_text(1, "R1", {}, KIND_TEXT | FLAG_READ_ONLY);
    make_text(2, "R2", {}, KIND_TEXT | FLAG_READ_ONLY);
    output_fields(2);
    // Typed text (single and double byte) is swallowed; Ctrl-C empties the
    // current field's value into the saved copy, which a swap in the other
    // field brings back in the next showing.
    LoopResult r = run_loop("xy\x88\x9f" + CLEAR + RUN + NEXT + SWAP + RUN_EXIT);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[][R2]\n[R1][R1]\n");
    EXPECT_EQ(r.screen.find("xy"), std::string::npos);
}

TEST_F(LoopTest, MovingForwardFromLastFieldGoesToFirst) {
    // The ring follows field numbers, not places on the screen. Field 7 stands leftmost, yet the
    // loop starts in 2, goes on to 5 and 7 and wraps to 2, so field 2 collects a and d. Order by
    // column would print b,c,ad.
    place_fields({{7, 3, 1, 1}, {2, 3, 5, 1}, {5, 3, 9, 1}});
    add_output({ref(2), lit(","), ref(5), lit(","), ref(7)});
    LoopResult r = run_loop("a" + NEXT + "b" + NEXT + "c" + NEXT + "d" + RUN_EXIT);
    EXPECT_EQ(r.out, "ad,b,c\n");
}

// In a form that fits the window, the page keys go to the last and the
// first field (by row).
TEST_F(LoopTest, PageKeysInAFormThatFitsGoToTheLastAndTheFirstField) {
    place_fields({{1, 3, 1, 1}, {2, 3, 1, 2}, {3, 3, 1, 3}});
    add_output({ref(1), lit(","), ref(2), lit(","), ref(3)});
    const std::string PAGE_DOWN = "\x1b[6~", PAGE_UP = "\x1b[5~";
    LoopResult r = run_loop("a" + PAGE_DOWN + "b" + PAGE_UP + "c" + RUN_EXIT);
    EXPECT_EQ(r.out, "ac,,b\n");
}

// A field whose value fails its check is not left, and a run is refused
// while any field fails: the first failing field becomes the current one,
// so that what is typed next goes there; nothing is built until all pass.
TEST_F(LoopTest, ChecksKeepTheFieldAndRefuseTheRun) {
    place_fields({{1, 6, 1, 1}, {2, 6, 10, 1}, {3, 6, 20, 1}});
    FieldCheck required{};
    required.kind = FieldCheck::REQUIRED;
    form().properties.entry(3, "t.zvl", 1).checks.push_back(required);
    FieldCheck length{};
    length.kind = FieldCheck::LENGTH;
    length.low = 0;
    length.high = 2;
    form().properties.entry(1, "t.zvl", 2).checks.push_back(length);
    add_output({ref(1), lit(","), ref(2), lit(","), ref(3)});
    // "abc" is too long for field 1: the next-field key leaves it where it
    // is, after the second character; the backspace takes the b, then the
    // run sends the form to field 3, where "z" goes.
    LoopResult r = run_loop("abc" + NEXT + "\x08" + NEXT + "y" + RUN + "z" + RUN_EXIT);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ac,y,z\n");
}

// The saved copies: clear, swap, reset to the default, for text and number
// fields, each kind with its own copy.
class LoopSavedCopy : public LoopTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(LoopSavedCopy, Values) {
    place_fields({{1, 6, 1, 1}, {2, 6, 10, 1}});
    // The cursor starts before the default text, so an x typed first gives xabc, not abcx.
    make_text(1, "abc");
    make_number(2, "42");
    output_fields(2);
    LoopResult r = run_loop(GetParam().keys + RUN_EXIT);
    EXPECT_EQ(r.out, GetParam().out + "\n");
}

// A swap exchanges value and copy, so with an empty copy it empties the field, and a second swap
// undoes the first. NumberAndTextCopiesApart would fail with one shared copy: clearing 42 would
// overwrite the saved abc. In NumberClearIsSavedForNumbers the swap brings back 42 and puts the
// typed 7 into the copy. Resetting to the default saves the typed value first, which is why xabc
// can still be fetched.
INSTANTIATE_TEST_SUITE_P(
    Commands, LoopSavedCopy,
    ::testing::Values(
        KeysCase{"Clear", CLEAR, "[][42]"},
        KeysCase{"ClearThenSwapBringsBack", CLEAR + SWAP, "[abc][42]"},
        KeysCase{"SecondSwapEmptiesAgain", CLEAR + SWAP + SWAP, "[][42]"},
        KeysCase{"NumberAndTextCopiesApart",
                 CLEAR + NEXT + CLEAR + PREV + SWAP + NEXT + SWAP, "[abc][42]"},
        KeysCase{"NumberClearIsSavedForNumbers", NEXT + CLEAR + "7" + SWAP, "[abc][42]"},
        KeysCase{"DefaultSavesTypedValue", "x" + DEFAULT + SWAP, "[xabc][42]"},
        KeysCase{"DefaultRestores", "x" + DEFAULT, "[abc][42]"},
        KeysCase{"SwapWithEmptyCopy", SWAP, "[][42]"}),
    [](const auto& info) { return std::string(info.param.name); });

// The kill list across fields.
class LoopKillList : public LoopTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(LoopKillList, Values) {
    // Field 2 is just 2 columns wide, so a pasted abc has to be shortened to ab there.
    place_fields({{1, 6, 1, 1}, {2, 2, 10, 1}, {3, 6, 20, 1}});
    make_text(1, "abc");
    make_text(3, "zz");
    output_fields(3);
    LoopResult r = run_loop(GetParam().keys + RUN_EXIT);
    EXPECT_EQ(r.out, GetParam().out + "\n");
}

// A paste replaces the whole value: zz becomes abc, not abczz. PASTE leaves the entry on the list,
// while PASTE_POP takes it off, so a second pop finds nothing and leaves zz alone. In
// NewestEntryOnTop abc is cut first and zz second; the first pop gives zz to field 1 and the next
// gives abc to field 3. A cut also fills the saved copy, so a swap can undo it.
INSTANTIATE_TEST_SUITE_P(
    Commands, LoopKillList,
    ::testing::Values(
        KeysCase{"CutThenPasteElsewhereMovesValue", CUT + NEXT + NEXT + PASTE, "[][][abc]"},
        KeysCase{"CopyKeepsValue", COPY + NEXT + NEXT + PASTE, "[abc][][abc]"},
        KeysCase{"PasteIsCutToWidth", CUT + NEXT + PASTE, "[][ab][zz]"},
        KeysCase{"PastePopOnceThenListEmpty", CUT + NEXT + PASTE_POP + NEXT + PASTE_POP,
                 "[][ab][zz]"},
        KeysCase{"PasteKeepsEntry", CUT + NEXT + PASTE + NEXT + PASTE, "[][ab][abc]"},
        KeysCase{"PasteOnEmptyListLeavesValue", PASTE, "[abc][][zz]"},
        KeysCase{"CutGoesToSavedCopy", CUT + SWAP, "[abc][][zz]"},
        KeysCase{"NewestEntryOnTop",
                 CUT + NEXT + NEXT + CUT + PREV + PREV + PASTE_POP + NEXT + NEXT + PASTE_POP,
                 "[zz][][abc]"}),
    [](const auto& info) { return std::string(info.param.name); });

// History steps and search series on the history abc, abd, xyz (abc the
// newest).
struct HistoryCase {
    const char* name;
    // At level 0 the history keys step through the strings whatever was typed. Level 1 searches
    // for the typed text with exact case, level 2 ignores case, and level 3 also finds the text
    // inside a string.
    int level;
    std::string keys;
    std::string out;
};

std::ostream& operator<<(std::ostream& os, const HistoryCase& c) { return os << c.name; }

class LoopHistory : public LoopTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(LoopHistory, Values) {
    form().settings.search_level = static_cast<int16_t>(GetParam().level);
    place_fields({{1, 8, 1, 1}, {2, 8, 10, 1}});
    // The strings are passed oldest first, so the last one, abc, is the newest and the first that
    // a forward step reaches.
    make_text(1, "", {"xyz", "abd", "abc"});
    make_text(2, "", {"ABC"});
    output_fields(2);
    LoopResult r = run_loop(GetParam().keys + RUN_EXIT);
    EXPECT_EQ(r.out, GetParam().out + "\n");
}

// At level 1, ab followed by four forward keys gives abc, abd, the pattern ab again, and then abc
// from a new series. Backward starts at the old end and finds abd. With nothing typed there is no
// pattern, so two forward keys are plain steps to abc and abd. At level 0 the fourth forward step
// passes the oldest string, xyz, and wraps to abc.
INSTANTIATE_TEST_SUITE_P(
    Levels, LoopHistory,
    ::testing::Values(
        HistoryCase{"L1First", 1, "ab" + HIST_FORWARD, "[abc][]"},
        HistoryCase{"L1Second", 1, "ab" + HIST_FORWARD + HIST_FORWARD, "[abd][]"},
        HistoryCase{"L1NoMoreGivesPattern", 1, "ab" + HIST_FORWARD + HIST_FORWARD + HIST_FORWARD,
                    "[ab][]"},
        HistoryCase{"L1NewSeriesAfterMiss", 1, "ab" + HIST_FORWARD + HIST_FORWARD + HIST_FORWARD + HIST_FORWARD,
                    "[abc][]"},
        HistoryCase{"L1BackwardFindsOldestMatch", 1, "ab" + HIST_BACK, "[abd][]"},
        HistoryCase{"L1MissKeepsTyped", 1, "q" + HIST_FORWARD, "[q][]"},
        HistoryCase{"L1ExactCase", 1, NEXT + "ab" + HIST_FORWARD, "[][ab]"},
        HistoryCase{"L2FoldsCase", 2, NEXT + "ab" + HIST_FORWARD, "[][ABC]"},
        HistoryCase{"L3Substring", 3, "yz" + HIST_FORWARD, "[xyz][]"},
        // After a hit, a backward search of the series finds nothing and
        // gives the pattern back; a step would wrap to the oldest string.
        HistoryCase{"L1CopyKeepsSeries", 1, "ab" + HIST_FORWARD + COPY + HIST_BACK, "[ab][]"},
        HistoryCase{"L1ClearEndsSeries", 1, "ab" + HIST_FORWARD + CLEAR + HIST_BACK, "[xyz][]"},
        HistoryCase{"L1EmptyPatternIsNoSearch", 1, HIST_FORWARD + HIST_FORWARD, "[abd][]"},
        HistoryCase{"L0Newest", 0, "ab" + HIST_FORWARD, "[abc][]"},
        HistoryCase{"L0StepsIgnoreTyped", 0, "ab" + HIST_FORWARD + HIST_FORWARD + HIST_FORWARD,
                    "[xyz][]"},
        HistoryCase{"L0WrapsOverHead", 0, HIST_FORWARD + HIST_FORWARD + HIST_FORWARD + HIST_FORWARD,
                    "[abc][]"},
        HistoryCase{"L0BackGivesOldest", 0, HIST_BACK, "[xyz][]"},
        HistoryCase{"L0SavedCopyHoldsTyped", 0, "ab" + HIST_FORWARD + SWAP, "[ab][]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopTest, HistoryCommandWithoutHistoryDoesNothing) {
    place_fields({{1, 6, 1, 1}});
    output_fields(1);
    // Not even the saved copy changes: the swap still brings back nothing.
    LoopResult r = run_loop("q" + HIST_FORWARD + HIST_BACK + SWAP + RUN_EXIT);
    // The swap trades q for the empty copy. Had a history key saved q beforehand, the line would
    // read [q].
    EXPECT_EQ(r.out, "[]\n");
}

TEST_F(LoopTest, HistoryIsIgnoredBySelectionInTyping) {
    place_fields({{1, 6, 1, 1}});
    // The pairs are label and value, followed by the index of the default choice, so index 1
    // selects No with the value n. TOGGLE starts typing from that value with the cursor in front,
    // hence qn.
    make_select(1, {{"Yes", "y"}, {"No", "n"}}, 1, KIND_SELECT | FLAG_FREE_TEXT);
    output_fields(1);
    LoopResult r = run_loop(TOGGLE + "q" + HIST_FORWARD + HIST_BACK + RUN_EXIT);
    EXPECT_EQ(r.out, "[qn]\n");
}

// Endings and their statuses.
struct EndCase {
    const char* name;
    std::string keys;
    int status;
    std::string out;
};

std::ostream& operator<<(std::ostream& os, const EndCase& c) { return os << c.name; }

class LoopEndings : public LoopTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LoopEndings, StatusAndRuns) {
    place_fields({{1, 4, 1, 1}});
    make_text(1, "d");
    // The run number in front of the value shows both how many runs took place and which showing a
    // line came from.
    add_output({counter(), lit(":"), ref(1)});
    LoopResult r = run_loop(GetParam().keys);
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, GetParam().out);
}

// Leaving gives 255 as long as nothing was run and 0 once a run took place, and the end of the
// typed input counts like ESC. In RunTwiceCounts the second showing starts from the default d
// again, so b gives bd and not bad.
INSTANTIATE_TEST_SUITE_P(
    Keys, LoopEndings,
    ::testing::Values(EndCase{"QuitBeforeRun", ESC, 255, ""},
                      EndCase{"EndOfInputBeforeRun", "", 255, ""},
                      EndCase{"RunThenQuit", RUN + ESC, 0, "1:d\n"},
                      EndCase{"RunExit", RUN_EXIT, 0, "1:d\n"},
                      EndCase{"RunTwiceCounts", "a" + RUN + "b" + RUN + ESC, 0, "1:ad\n2:bd\n"},
                      EndCase{"RunThenRunExit", RUN + RUN_EXIT, 0, "1:d\n2:d\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopTest, QuitLeavesHistoriesUntouched) {
    place_fields({{1, 4, 1, 1}});
    make_text(1, "", {"old"});
    LoopResult r = run_loop("abc" + ESC);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(history_of(1), std::vector<std::string>{"old"});
    // The stored count has to agree with the list itself, since the typed abc was never run and
    // must not be counted.
    EXPECT_EQ(field(1)->history.count, 1);
}

TEST_F(LoopTest, RunRecordsHistoriesAndShowsDefaultsAgain) {
    place_fields({{1, 4, 1, 1}, {2, 4, 6, 1}, {3, 4, 11, 1}, {4, 4, 16, 1}});
    make_text(1, "");
    make_text(2, "");
    make_text(3, "r", {}, KIND_TEXT | FLAG_READ_ONLY);
    make_text(4, "");
    field(4)->history.off = true;  // recording off
    output_fields(4);
    // The second NEXT passes over read-only field 3, so c lands in field 4. The three runs print
    // the typed values once and the defaults twice.
    LoopResult r = run_loop("a" + NEXT + "b" + NEXT + "c" + RUN + RUN + RUN_EXIT);
    EXPECT_EQ(r.out, "[a][b][r][c]\n[][][r][]\n[][][r][]\n");
    // The empty values of the later runs are recorded too, newest first.
    EXPECT_EQ(history_of(1), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(history_of(2), (std::vector<std::string>{"", "b"}));
    // Three runs leave two strings: the third records the same empty value as the second, and an
    // equal value is not stored again.
    EXPECT_EQ(field(1)->history.count, 2);
    // Field 3 records nothing because it is read-only, field 4 because its recording is off,
    // although it had the value c.
    EXPECT_TRUE(history_of(3).empty());
    EXPECT_TRUE(history_of(4).empty());
    EXPECT_EQ(form().settings.run_counter, 3);
}

// The run counter stops at the most it holds instead of turning negative.
TEST_F(LoopTest, RunCounterStopsAtItsLargestValue) {
    place_fields({{1, 4, 1, 1}});
    make_text(1, "");
    // One below the largest value: the first of the three runs reaches 32767 and the other two
    // must leave it there.
    form().settings.run_counter = 32766;
    run_loop(RUN + RUN + RUN + ESC);
    EXPECT_EQ(form().settings.run_counter, 32767);
}

TEST_F(LoopTest, HistoryLimitOverThreeRuns) {
    place_fields({{1, 4, 1, 1}});
    make_text(1, "");
    field(1)->history.limit = 2;
    LoopResult r = run_loop("x" + RUN + "y" + RUN + "z" + RUN_EXIT);
    // The third run would make three strings, so the oldest, x, is dropped and the count stays at
    // the limit.
    EXPECT_EQ(history_of(1), (std::vector<std::string>{"z", "y"}));
    EXPECT_EQ(field(1)->history.count, 2);
}

TEST_F(LoopTest, RecordingAnExistingValueMovesItWithoutCounting) {
    place_fields({{1, 4, 1, 1}});
    // Passed oldest first, so a is the newest at the start. Running b moves it to the front, and
    // the count stays 2 because no string was added.
    make_text(1, "", {"b", "a"});
    run_loop("b" + RUN_EXIT);
    EXPECT_EQ(history_of(1), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(field(1)->history.count, 2);
}

TEST_F(LoopTest, KeepValuesStartsNextShowingWithLastValues) {
    place_fields({{1, 6, 1, 1}});
    make_text(1, "d");
    output_fields(1);
    form().settings.keep_values = true;
    // The cursor stays too: the second typing goes after the first.
    LoopResult r = run_loop("a" + RUN + "b" + RUN_EXIT);
    // The first showing leaves ad with the cursor at 1, so b goes between a and d. A cursor sent
    // home would give bad.
    EXPECT_EQ(r.out, "[ad]\n[abd]\n");
}

TEST_F(LoopTest, WithoutKeepValuesCursorGoesHome) {
    place_fields({{1, 6, 1, 1}});
    make_text(1, "dd");
    // The cursor starts between the two letters, so a gives dad and leaves the cursor at 2. In the
    // next showing it is back at 1 and b gives dbd; a cursor that stayed would give ddb.
    field(1)->home = 1;
    output_fields(1);
    LoopResult r = run_loop("a" + RUN + "b" + RUN_EXIT);
    EXPECT_EQ(r.out, "[dad]\n[dbd]\n");
}

TEST_F(LoopTest, SelectionResetToDefaultChoiceAndLeavesTyping) {
    place_fields({{1, 6, 1, 1}});
    make_select(1, {{"Yes", "y"}, {"No", "n"}}, 1, KIND_SELECT | FLAG_FREE_TEXT);
    output_fields(1);
    // Typing takes the current choice's value; the next showing is back at
    // the default choice and out of typing.
    LoopResult r = run_loop("\x13" + TOGGLE + "q" + RUN + "\x04" + RUN_EXIT);
    EXPECT_EQ(r.out, "[qy]\n[y]\n");
}

TEST_F(LoopTest, TogglingTypingBackUsesChoiceAndSavesText) {
    place_fields({{1, 6, 1, 1}});
    make_select(1, {{"Yes", "y"}, {"No", "n"}}, 0, KIND_SELECT | FLAG_FREE_TEXT);
    output_fields(1);
    // The first TOGGLE starts from y and ab makes it aby. The second returns to the choice, so the
    // run prints y, while aby goes to the saved copy. In the next showing typing starts from y
    // again and the swap fetches aby.
    LoopResult r = run_loop(TOGGLE + "ab" + TOGGLE + RUN + TOGGLE + SWAP + RUN_EXIT);
    EXPECT_EQ(r.out, "[y]\n[aby]\n");
}

// A resize while a selection is typed into repaints the form, where the
// selection shows its labels; they are blanked again for the typed text,
// which the editor draws over them.
TEST_F(LoopTest, ResizeWhileTypingBlanksTheLabelsAgain) {
    place_fields({{1, 6, 1, 1}});
    make_select(1, {{"Yes", "y"}, {"No", "n"}}, 0, KIND_SELECT | FLAG_FREE_TEXT);
    output_fields(1);
    FedKeyboard typed;
    typed.fed.add(TOGGLE + "ab").resize().add(RUN_EXIT);
    LoopResult r = run_loop(typed);
    EXPECT_EQ(r.out, "[aby]\n");
    // The second painting is the repaint.
    std::string repaint = r.screen.substr(r.screen.find("\x1b[2J", r.screen.find("\x1b[2J") + 1));
    std::size_t labels = repaint.find("No");
    ASSERT_NE(labels, std::string::npos) << ::testing::PrintToString(repaint);
    // The labels' columns then hold the typed text and blanks.
    EXPECT_NE(repaint.find("\x1b[1;1Haby\x1b[K", labels), std::string::npos) << ::testing::PrintToString(repaint);
}

TEST_F(LoopTest, ToggleIgnoredWithoutFreeText) {
    place_fields({{1, 6, 1, 1}});
    make_select(1, {{"Yes", "y"}, {"No", "n"}}, 0);
    output_fields(1);
    // Without FLAG_FREE_TEXT the field stays a selection, so q has nowhere to go and the value of
    // choice 0 is printed.
    LoopResult r = run_loop(TOGGLE + "q" + RUN_EXIT);
    EXPECT_EQ(r.out, "[y]\n");
}

TEST_F(LoopTest, InputMethodSwitchedPerField) {
    place_fields({{1, 4, 1, 1}, {2, 4, 6, 1}, {3, 6, 11, 1}});
    make_text(1, "", {}, KIND_TEXT | FLAG_FEP);
    make_text(2, "");
    make_select(3, {{"A", "a"}, {"B", "b"}}, 0, KIND_SELECT | FLAG_FREE_TEXT | FLAG_FEP);
    fep_record(true);
    run_loop(NEXT + NEXT + TOGGLE + RUN + ESC);
    // Field 1 switches the input method on. Field 3 carries FLAG_FEP too, but as a selection it
    // stays off until TOGGLE starts typing, which gives the second on. The run is enclosed by end
    // and begin, and the next showing starts in field 1 with on.
    EXPECT_EQ(fep_take_record(), "on off off off on end begin on ");
}

TEST_F(LoopTest, InputMethodUntouchedWhenControlOff) {
    place_fields({{1, 4, 1, 1}});
    make_text(1, "", {}, KIND_TEXT | FLAG_FEP);
    form().settings.input_method_control = false;
    fep_record(true);
    run_loop(RUN + ESC);
    // Field 1 asks for the input method, but with the control setting off not even the end and
    // begin around a run are sent.
    EXPECT_EQ(fep_take_record(), "");
}

TEST_F(LoopTest, ScreenEndsWithClearAndEndString) {
    place_fields({{1, 4, 1, 1}});
    LoopResult r = run_loop(ESC);
    // Clear the screen, move the cursor home, reset the attributes; nothing may follow these
    // bytes.
    const std::string tail = "\x1b[2J\x1b[H\x1b[m";
    // Must hold before the substr below, whose start would otherwise wrap around to a huge
    // unsigned value.
    ASSERT_GE(r.screen.size(), tail.size());
    EXPECT_EQ(r.screen.substr(r.screen.size() - tail.size()), tail);
}

TEST_F(LoopTest, ModeSwitchSequences) {
    place_fields({{1, 4, 1, 1}});
    form().settings.terminal_type = TERM_PC98;
    form().settings.terminal_options = TOPT_MODE_SWITCH;
    LoopResult r = run_loop(RUN + ESC);
    // ESC 0 at the start, ESC 1 before each run and at the end, ESC 0 when
    // the form comes back.
    std::string marks;
    for (std::size_t i = 0; i + 1 < r.screen.size(); ++i) {
        // The digit has to follow ESC directly, so cursor and colour sequences, which have a
        // bracket there, are not counted.
        if (r.screen[i] == '\x1b' && (r.screen[i + 1] == '0' || r.screen[i + 1] == '1')) marks += r.screen[i + 1];
    }
    EXPECT_EQ(marks, "0101");
}

// The steps around a run on a PC-98 with screen save and the mode switch
// sequences: the screen is given back around the commands only when their
// output lands on it, otherwise once at the very end, also when the run
// ends the program.
enum OutputKind { OUT_RUN_MODE, OUT_FILE, OUT_FILE_GONE };

struct EndingOrderCase {
    const char* name;
    OutputKind output;
    // The names of the screen steps in the order they appear in the output, each followed by a
    // space as in the marks table below.
    std::string order;
};

std::ostream& operator<<(std::ostream& os, const EndingOrderCase& c) { return os << c.name; }

class LoopEndingOrder : public LoopTest, public ::testing::WithParamInterface<EndingOrderCase> {};

TEST_P(LoopEndingOrder, ScreenSteps) {
    place_fields({{1, 4, 1, 1}});
    form().settings.terminal_type = TERM_PC98;
    form().settings.terminal_options = TOPT_SCREEN_SAVE | TOPT_MODE_SWITCH;
    // Marker texts take the place of the painting and end strings, so both steps can be found in
    // the captured screen bytes.
    std::strcpy(term_strings[TS_SCREEN], "<paint>");
    std::strcpy(term_strings[TS_END], "<end>");
    char dir[] = "/tmp/loop_order_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/out.txt";
    if (GetParam().output == OUT_RUN_MODE) {
        // In this mode the command line appears on the screen itself, which is what makes the loop
        // give the screen back around the run.
        form().settings.command_output_mode = 0;
        add_output({lit(" ")});  // echoed, not run
    } else {
        form().settings.has_output_file = true;
        form().settings.output_file = path;
        // Opening here creates the file while its directory still exists; the failure in the third
        // case therefore comes at the run, not at the start.
        open_output_file(form().settings);
        add_output({lit("x")});
    }
    // Without its directory the output file cannot be opened again.
    if (GetParam().output == OUT_FILE_GONE) {
        std::remove(path.c_str());
        rmdir(dir);
    }
    LoopResult r = run_loop(RUN + ESC);
    reset_commands();
    // For OUT_FILE_GONE both are already removed, and these calls then merely fail without effect.
    std::remove(path.c_str());
    rmdir(dir);
    // A failed reopening ends the program from inside the run; the other two cases leave the loop
    // normally through ESC.
    EXPECT_EQ(r.exited, GetParam().output == OUT_FILE_GONE);

    // ESC 0 and ESC 1 are written as two literals because a hex escape takes in every hex digit
    // after it: joined, the digit would become part of the escape.
    const std::vector<std::pair<std::string, std::string>> marks = {
        {"\x1b[24;1H\x1b[1J\x1b[K\x1b[1;1H", "clear "}, {"<paint>", "paint "},
        {"\x1b[?1049l\x1b[u", "restore "},            {"\x1b[s\x1b[?1049h", "save "},
        {"\x1b" "0", "esc0 "},                           {"\x1b" "1", "esc1 "},
        {"%  \n", "run "},                              {"<end>", "end "},
        {"\x1b[?2004h", "paste-on "},                    {"\x1b[?2004l", "paste-off "}};
    std::string order;
    for (std::size_t i = 0; i < r.screen.size(); ++i) {
        for (const auto& [bytes, name] : marks) {
            // Near the end of the screen bytes compare uses just what is left, so a mark cut short
            // there does not match and nothing is read past the end.
            if (r.screen.compare(i, bytes.size(), bytes) == 0) order += name;
        }
    }
    EXPECT_EQ(order, GetParam().order);
}

// With output on the screen, restore and save enclose the run. With a file, esc1 and esc0 alone
// mark the run, and restore comes once, after end. When the run fails there is no second painting,
// but esc1, end and restore still follow.
INSTANTIATE_TEST_SUITE_P(
    Modes, LoopEndingOrder,
    ::testing::Values(EndingOrderCase{"OutputOnScreen", OUT_RUN_MODE,
                                      "esc0 paste-on clear paint paste-off clear restore esc1 run save esc0 "
                                      "paste-on clear paint paste-off clear restore esc1 end "},
                      EndingOrderCase{"OutputToFile", OUT_FILE,
                                      "esc0 paste-on clear paint paste-off clear esc1 esc0 paste-on clear "
                                      "paint paste-off clear esc1 end restore "},
                      EndingOrderCase{"FailedRunStillGivesScreenBack", OUT_FILE_GONE,
                                      "esc0 paste-on clear paint paste-off clear esc1 end restore "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopTest, SwapSavedKeepsDoubleByteWhole) {
    char saved[80] = "";
    char value[8] = "ab";
    // Width 2 cannot hold the second byte of the character after "a".
    std::strcpy(saved, "a\x88\x9f");
    // The old value ab fits the saved copy whole; the shortening applies to what goes into the
    // field.
    swap_saved(saved, value, 2);
    EXPECT_STREQ(value, "a");
    EXPECT_STREQ(saved, "ab");
}

TEST_F(LoopTest, ResetFieldsWithoutKeep) {
    place_fields({{1, 4, 1, 1}, {2, 4, 6, 1}, {3, 4, 11, 1}});
    make_text(1, "t", {"h"});
    make_select(2, {{"A", "a"}, {"B", "b"}}, 1, KIND_SELECT | FLAG_FREE_TEXT);
    make_template(3, "12  ", "    ", "0123456789");
    Field* t = field(1);
    Field* s = field(2);
    Field* p = field(3);
    t->home = 1;
    p->home = 2;
    // From here to the call below, values, cursor, choice and typing flag are moved off their
    // defaults, so that the checks cannot pass on an untouched field.
    std::strcpy(t->value, "xx");
    t->cursor = 2;
    t->browse = t->strings->next;
    s->choices.current = 0;
    s->flags |= FLAG_TYPING;
    std::strcpy(p->value, "9999");
    reset_fields(form(), false);
    EXPECT_STREQ(t->value, "t");
    // The cursor returns to the field's own home position, 1 here and 2 in the template field, not
    // to the first column.
    EXPECT_EQ(t->cursor, 1);
    EXPECT_EQ(t->browse, t->strings);
    EXPECT_EQ(s->choices.current, 1);
    EXPECT_EQ(s->flags & FLAG_TYPING, 0);
    EXPECT_STREQ(p->value, "12  ");
    EXPECT_EQ(p->cursor, 2);

    std::strcpy(t->value, "kept");
    t->browse = t->strings->next;
    // Keeping values does not keep the place in the history: browse goes back to the head, so the
    // next history key starts from the newest or oldest string again.
    reset_fields(form(), true);
    EXPECT_STREQ(t->value, "kept");
    EXPECT_EQ(t->browse, t->strings);
}
