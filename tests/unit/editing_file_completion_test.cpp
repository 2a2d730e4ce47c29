#include "editing/file_completion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/locale_codec.h"

namespace {

namespace fs = std::filesystem;

// One name in both encodings: this one creates the file, and the Shift-JIS one is what completion
// must return for it.
const std::string NIHONGO_UTF8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";  // 日本語.txt
const std::string NIHONGO_SJIS = "\x93\xFA\x96\x7B\x8C\xEA.txt";              // 日本語.txt
const std::string NICHI_SJIS = "\x93\xFA";                                    // 日

// A directory with alpha, alpine/ (holding inner), beta 1, 日本語.txt and
// .hidden, in a UTF-8 locale, and an empty one beside it.
class FileCompletion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(codec_select("UTF-8"));
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // created.
        char pattern[] = "/tmp/zarvel-complete-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        for (const std::string& name : {std::string("alpha"), std::string("beta 1"), NIHONGO_UTF8,
                                         std::string(".hidden"), std::string("alpine/inner")}) {
            // Makes alpine/ for "alpine/inner"; for the plain names the parent is the fixture
            // directory, which exists already, and the call does nothing.
            fs::create_directories(fs::path(dir_ + "/" + name).parent_path());
            std::ofstream(dir_ + "/" + name) << "x";
        }
        fs::create_directories(dir_ + ".elsewhere");
    }
    void TearDown() override {
        fs::remove_all(dir_);
        fs::remove_all(dir_ + ".elsewhere");
        // The codec is shared state, so the choice of UTF-8 must not carry over to other tests.
        codec_reset();
    }
    std::string dir_;
};

std::vector<std::string> names_of(const Completion& c) {
    std::vector<std::string> names;
    // A candidate's name holds no slash of its own; the one added here makes the directory flag
    // visible in the comparison.
    for (const CompletionCandidate& k : c.candidates) names.push_back(k.directory ? k.name + "/" : k.name);
    return names;
}

TEST_F(FileCompletion, CandidatesAndWhatIsInserted) {
    const std::string elsewhere = dir_ + ".elsewhere";
    // Only the part missing from the word is inserted: "al" matches alpha and alpine, which share
    // "alp", so "p" is added. The Japanese case drops the two bytes already typed. The cases with
    // ~ or an absolute path run from the empty directory, so a match cannot come from the current
    // one.
    struct {
        const char* what;
        std::string word;
        std::string current;  // "" for the fixture directory
        std::vector<std::string> candidates;
        std::string insert;
    } cases[] = {
        {"common beginning of two", "al", "", {"alpha", "alpine/"}, "p"},
        {"a lone directory gets its slash", "alpi", "", {"alpine/"}, "ne/"},
        {"a lone file gets nothing after it", "alph", "", {"alpha"}, "a"},
        {"a name with a blank", "b", "", {"beta 1"}, "eta 1"},
        {"a Japanese name in Shift-JIS", NICHI_SJIS, "", {NIHONGO_SJIS}, NIHONGO_SJIS.substr(2)},
        {"everything but hidden names", "", "", {"alpha", "alpine/", "beta 1", NIHONGO_SJIS}, ""},
        {"hidden names when typed", ".", "", {".hidden"}, "hidden"},
        {"inside a typed directory", "alpine/", "", {"inner"}, "inner"},
        {"no match", "x", "", {}, ""},
        {"~/ is home", "~/al", elsewhere, {"alpha", "alpine/"}, "p"},
        {"an absolute path", dir_ + "/be", elsewhere, {"beta 1"}, "ta 1"},
        {"~ alone is home", "~", elsewhere, {"~/"}, "/"},
        {"a directory that is not there", "nowhere/a", "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument is the current directory and the third is home, here always the
        // fixture directory.
        Completion got = complete_file_name(c.word, c.current.empty() ? dir_ : c.current, dir_);
        EXPECT_EQ(names_of(got), c.candidates);
        EXPECT_EQ(got.insert, c.insert);
    }
}

TEST_F(FileCompletion, TheTypedDirectoryIsKeptAsTypedAndCandidatesStepInOrder) {
    Completion c = complete_file_name("~/al", dir_ + ".elsewhere", dir_);
    EXPECT_EQ(c.typed_directory, "~/");
    EXPECT_EQ(c.typed_name, "al");
    // Starting from -1 gives the first candidate; without candidates the result stays -1, as the
    // last check shows.
    int i = completion_next(c, -1);
    EXPECT_EQ(completion_candidate_word(c, i), "~/alpha");
    i = completion_next(c, i);
    EXPECT_EQ(completion_candidate_word(c, i), "~/alpine/");
    i = completion_next(c, i);
    EXPECT_EQ(completion_candidate_word(c, i), "~/alpha") << "the steps go round";
    EXPECT_EQ(completion_next(complete_file_name("x", dir_, dir_), -1), -1);
}

TEST_F(FileCompletion, ListingShowsAsManyAsFitThenHowManyMore) {
    Completion c = complete_file_name("", dir_, dir_);
    const std::string all = "alpha  alpine/  beta 1  " + NIHONGO_SJIS;  // 34 columns
    const std::string more = "\x81\x63";                                   // …
    // Names are shown while they and the remainder note fit. At 33 the first three take 24 columns
    // with their gaps, the ellipsis 2 and " 1 more" 7, exactly 33; at 32 "beta 1" has to go as
    // well. All four need no note and fit from 34 on.
    struct {
        int width;
        std::string listing;
    } cases[] = {
        {40, all},
        {34, all},
        {33, "alpha  alpine/  beta 1  " + more + " 1 more"},
        {32, "alpha  alpine/  " + more + " 2 more"},
        {24, "alpha  " + more + " 3 more"},
        {9, more + " 4 more"},
        {5, more + " 4 "},  // cut at the edge, never wider
        {1, ""},            // the ellipsis is not cut in two
    };
    for (const auto& k : cases) EXPECT_EQ(completion_listing(c, k.width), k.listing) << k.width;
}

// Names reach the terminal only as characters: a control byte, or a byte
// that begins no character, shows as '?', so no name moves the cursor,
// clears the screen or sets the window's title. The candidate word keeps
// the name as it is.
TEST(FileCompletionShown, BytesThatAreNoCharacterShowAsQuestionMarks) {
    struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"esc\x1b[2Jx", "esc?[2Jx"},
        {"t\x1b]0;title\x07", "t?]0;title?"},
        {"tab\there\x7f", "tab?here?"},
        {"\x93\xFA\x96\x7B", "\x93\xFA\x96\x7B"},  // 日本 stays
        {"a\x93", "a?"},                                // a lead byte without its second
        {"\x93\x1b", "??"},                            // ... before a control byte
        {"\x80\xFD\xB1", "??\xB1"},                   // no character begins with 0x80 or 0xFD; ｱ stays
    };
    for (const auto& c : cases) EXPECT_EQ(completion_shown(c.name), c.shown) << c.name;

    Completion two{"", "", {{"esc\x1b[2Jx", false}, {"t\x07", true}}, ""};
    EXPECT_EQ(completion_listing(two, 40), "esc?[2Jx  t?/");
    EXPECT_EQ(completion_candidate_word(two, 0), "esc\x1b[2Jx");
}

TEST(FileCompletionWord, TheWordBeginsAfterTheLastBlankBeforeTheCursor) {
    // Positions are byte offsets. Only blanks before the cursor count, so cursor 5 in the first
    // text gives 3 and not 9, and a cursor right after a blank gives an empty word starting at the
    // cursor.
    struct {
        const char* text;
        int cursor;
        int start;
    } cases[] = {
        {"cp a.txt ~/al", 13, 9},
        {"cp a.txt ~/al", 5, 3},
        {"abc", 3, 0},
        {"a\tb", 3, 2},
        {"ab ", 3, 3},
        {"\x93\xFA \x96\x7B", 5, 3},  // 日 本: a blank is never a second byte
    };
    for (const auto& c : cases) EXPECT_EQ(completion_word_start(c.text, c.cursor), c.start) << c.text << c.cursor;
}

}  // namespace
