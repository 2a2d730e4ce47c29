// The history file: its format byte for byte, the start-up check that
// leaves the old file alone, and the replacement at exit.
#include "loop_test_support.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/history_file.h"
#include "model/field_kinds.h"
#include "model/history_settings.h"
#include "model/linking.h"
#include "platform/text_file.h"
#include "script/script_reader.h"

using namespace loop_test;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// What a script's include of the file does to it, as far as the save cares.
void read_by_script(const std::string& path) { text_close(text_open(path.c_str())); }

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

class LoopHistoryFileTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        char dir[] = "/tmp/loop_hist_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        path_ = dir_ + "/hist.zvl";
    }
    void TearDown() override {
        for (const std::string& n : names_in(dir_)) std::remove((dir_ + "/" + n).c_str());
        rmdir(dir_.c_str());
        LoopTest::TearDown();
    }
    void use_history_file() {
        form().settings.has_history_file = true;
        form().settings.history_file = path_;
    }
    std::string dir_;
    std::string path_;
};

}  // namespace

TEST_F(LoopHistoryFileTest, FormatOldestFirstWithEmptyLineAfterEachField) {
    place_fields({{5, 8, 1, 1}, {12, 8, 10, 1}});
    make_text(5, "default", {"old", "mid", "new"});
    make_text(12, "", {"only"});
    EXPECT_EQ(format_histories(form()),
              ">5h\t\"old\"\n\t\"mid\"\n\t\"new\"\n\n"
              ">12h\t\"only\"\n\n");
}

TEST_F(LoopHistoryFileTest, FormatEscapesQuoteAndBackslashButNotSecondBytes) {
    place_fields({{1, 20, 1, 1}});
    // "表" is 0x95 0x5C: its second byte is the backslash byte.
    make_text(1, "", {"a\"b\\c", "\x95\x5c\\", "\t", ""});
    EXPECT_EQ(format_histories(form()),
              ">1h\t\"a\\\"b\\\\c\"\n"
              "\t\"\x95\x5c\\\\\"\n"
              "\t\"\t\"\n"
              "\t\"\"\n"
              "\n");
}

TEST_F(LoopHistoryFileTest, FormatSkipsReadOnlyOtherKindsAndEmptyRings) {
    place_fields({{1, 8, 1, 1}, {2, 8, 10, 1}, {3, 8, 20, 1}, {4, 8, 30, 1}, {5, 8, 40, 1}});
    make_text(1, "", {"kept"}, KIND_TEXT | FLAG_READ_ONLY);
    make_select(2, {{"A", "a"}, {"B", "b"}});
    make_number(3, "1", "abc");
    make_text(4, "default only");
    make_text(5, "", {"x"});
    field(5)->history.off = true;  // recording off: still written
    EXPECT_EQ(format_histories(form()), ">5h\t\"x\"\n\n");
}

TEST_F(LoopHistoryFileTest, HistoryMarkLeadsEachField) {
    place_fields({{3, 8, 1, 1}});
    make_text(3, "", {"abc"});
    form().settings.history_mark = '!';
    EXPECT_EQ(format_histories(form()), "!3h\t\"abc\"\n\n");
}

TEST_F(LoopHistoryFileTest, StartUpKeepsOldFileAndExitReplacesIt) {
    write_file(path_, ">1h\t\"old\"\n\n");
    chmod(path_.c_str(), 0640);
    use_history_file();
    place_fields({{1, 8, 1, 1}});
    make_text(1, "", {"old", "new"});
    read_by_script(path_);
    open_history_file(form());
    ASSERT_TRUE(history_file_open());
    EXPECT_EQ(read_file(path_), ">1h\t\"old\"\n\n");
    save_histories();
    EXPECT_EQ(read_file(path_), ">1h\t\"old\"\n\t\"new\"\n\n");
    // No temporary file is left, and the mode is the old file's.
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"hist.zvl"});
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The new file of a save that was killed stays beside the history; the next
// save removes it, but not one a live save is writing (it holds it locked),
// nor files that only look alike.
TEST_F(LoopHistoryFileTest, SaveRemovesTheNewFilesOfKilledSaves) {
    const std::string left = "hist.zvl.zarvel-jDa0s7";     // killed during a save
    const std::string writing = "hist.zvl.zarvel-Q1w2e3";  // a live save's
    const std::vector<std::string> alike = {"hist.zvl.backup", "hist.zvl.zarvel-short", "other.zvl.zarvel-jDa0s7",
                                            "hist.zvl.zarvel-dir123"};
    write_file(path_, ">1h\t\"old\"\n\n");
    for (const std::string& name : {left, writing, alike[0], alike[1], alike[2]}) write_file(dir_ + "/" + name, ">1h");
    ASSERT_EQ(mkdir((dir_ + "/" + alike[3]).c_str(), 0700), 0);
    int held = open((dir_ + "/" + writing).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    use_history_file();
    place_fields({{1, 8, 1, 1}});
    make_text(1, "", {"old"});
    read_by_script(path_);
    open_history_file(form());
    save_histories();
    close(held);
    std::vector<std::string> names = names_in(dir_);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = alike;
    expected.insert(expected.end(), {"hist.zvl", writing});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    rmdir((dir_ + "/" + alike[3]).c_str());
}

TEST_F(LoopHistoryFileTest, NoHistoriesLeaveEmptyFile) {
    write_file(path_, "stale");
    use_history_file();
    place_fields({{1, 8, 1, 1}});
    open_history_file(form());
    save_histories();
    EXPECT_TRUE(std::ifstream(path_).good());
    EXPECT_EQ(read_file(path_), "");
}

TEST_F(LoopHistoryFileTest, MissingFileIsCreatedAtStartUp) {
    use_history_file();
    place_fields({{1, 8, 1, 1}});
    make_text(1, "", {"v"});
    open_history_file(form());
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"hist.zvl"});
    save_histories();
    EXPECT_EQ(read_file(path_), ">1h\t\"v\"\n\n");
}

TEST_F(LoopHistoryFileTest, SymbolicLinkKeptAndTargetReplaced) {
    std::string target = dir_ + "/target.zvl";
    write_file(target, "old");
    ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
    use_history_file();
    place_fields({{1, 8, 1, 1}});
    make_text(1, "", {"v"});
    read_by_script(path_);
    open_history_file(form());
    save_histories();
    struct stat st;
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(target), ">1h\t\"v\"\n\n");
}

TEST_F(LoopHistoryFileTest, ReplacementNeverWritesThroughALinkLyingInWait) {
    // Links planted beside the history file under the names a temporary
    // file could take must neither be written through nor become the file.
    std::string victim = dir_ + "/victim";
    write_file(victim, "precious");
    for (const std::string& name : {path_ + ".tmp" + std::to_string(getpid()), path_ + ".tmp"}) {
        ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
    }
    use_history_file();
    place_fields({{1, 8, 1, 1}});
    make_text(1, "", {"v"});
    open_history_file(form());
    save_histories();
    EXPECT_EQ(read_file(victim), "precious");
    struct stat st;
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file(path_), ">1h\t\"v\"\n\n");
}

TEST_F(LoopHistoryFileTest, UnopenableFileEndsAtStartUp) {
    form().settings.has_history_file = true;
    form().settings.history_file = dir_ + "/no-such-dir/hist.zvl";
    message_stream().capture_begin();
    try {
        open_history_file(form());
        ADD_FAILURE() << "no ending";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(message_stream().capture_take(),
              "zarvel error: can't open `" + dir_ + "/no-such-dir/hist.zvl': No such file or directory\n");
    EXPECT_FALSE(history_file_open());
}

TEST_F(LoopHistoryFileTest, WithoutHistoryFileNothingIsWritten) {
    place_fields({{1, 8, 1, 1}});
    make_text(1, "", {"v"});
    open_history_file(form());
    EXPECT_FALSE(history_file_open());
    save_histories();
    EXPECT_TRUE(names_in(dir_).empty());
}

TEST_F(LoopHistoryFileTest, RunValuesReachTheFile) {
    use_history_file();
    place_fields({{3, 8, 1, 1}});
    make_text(3, "");
    open_history_file(form());
    run_loop("abc\x11");
    save_histories();
    EXPECT_EQ(read_file(path_), ">3h\t\"abc\"\n\n");
}

// A value full of quotes and backslashes doubles in the file, past 255
// bytes a line, on the history line and on a string line: both read back.
TEST_F(LoopHistoryFileTest, LongEscapedValuesReadBack) {
    use_history_file();
    place_fields({{2, 250, 1, 1}});
    std::string quotes;
    while (quotes.size() < 250) quotes += "\"\\";
    const std::vector<std::string> strings = {quotes, "short", quotes.substr(0, 249) + "x"};
    make_text(2, "", strings);
    open_history_file(form());
    save_histories();
    ASSERT_GT(read_file(path_).size(), 1000u);

    reset_global_state();
    std::string script = dir_ + "/form.zvl";
    write_file(script, "format\n>2" + std::string(248, '>') + "\n.\n-I? " + path_ + "\n");
    TextFile* file = text_open(script.c_str());
    ASSERT_NE(file, nullptr);
    read_script(reader(), file);
    text_close(file);
    link_step(form());
    EXPECT_EQ(history_of(2), std::vector<std::string>(strings.rbegin(), strings.rend()));
}

TEST_F(LoopHistoryFileTest, ReadBackThroughOptionalInclude) {
    use_history_file();
    place_fields({{2, 20, 1, 1}, {4, 20, 1, 2}});
    // Oldest first; "表" (0x95 0x5C) carries the backslash byte.
    const std::vector<std::string> strings = {"plain", "say \"hi\"", "C:\\dir\\", "\x95\x5c\x8e\xa6",
                                              "a\\\"b"};
    make_text(2, "", strings);
    make_text(4, "", {"other"});
    open_history_file(form());
    save_histories();

    reset_global_state();
    std::string script = dir_ + "/form.zvl";
    const std::string wide(18, '>');  // placeholders 20 columns wide
    write_file(script, "format\n>2" + wide + "\n>4" + wide + "\n.\n-I? " + path_ + "\n");
    TextFile* file = text_open(script.c_str());
    ASSERT_NE(file, nullptr);
    read_script(reader(), file);
    text_close(file);
    link_step(form());
    // Each string read back goes in front, so the newest is first again.
    std::vector<std::string> newest_first(strings.rbegin(), strings.rend());
    EXPECT_EQ(history_of(2), newest_first);
    EXPECT_EQ(field(2)->history.count, 5);
    EXPECT_EQ(history_of(4), std::vector<std::string>{"other"});
}

// A session whose file another one saved meanwhile adds its own recorded
// values to what the file holds, as its runs added them: de-duplicated or
// not, and never more than the field's limit. Only as many values as can
// still show are kept, which gives the same history as all of them.
TEST_F(LoopHistoryFileTest, MergeAddsTheSessionsValuesToTheFileAsRunsDo) {
    struct Case {
        const char* name;
        bool dedup;
        int limit;
        std::vector<std::string> recorded;  // in the order of the runs
        std::string expected;               // the field's strings, oldest first
    };
    const std::vector<Case> cases = {
        {"new values after the file's", true, 30, {"c", "d"}, "a b c d"},
        {"an equal value moves up", true, 30, {"a", "c"}, "b a c"},
        {"oldest dropped past the limit", true, 3, {"c", "a", "d"}, "c a d"},
        {"without de-duplication", false, 30, {"a", "a"}, "a b a a"},
        {"many more runs than the limit", true, 2, {"v1", "v2", "v3", "v2", "v4", "v5", "v4"}, "v5 v4"},
        {"many, without de-duplication", false, 3, {"v1", "v2", "v1", "v1", "v3"}, "v1 v1 v3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_global_state();
        form().history_settings.dedup = c.dedup;
        use_history_file();
        form().settings.history_mark = '>';
        place_fields({{1, 8, 1, 1}, {2, 8, 1, 2}});
        make_text(1, "");
        make_text(2, "");
        history_limit(field(1)) = static_cast<int16_t>(c.limit);
        for (const std::string& v : c.recorded) history_note_recorded(1, v.c_str(), c.limit, form().history_settings.dedup);
        write_file(path_, ">1h\t\"a\"\n\t\"b\"\n\n>2h\t\"other\"\n\n>7h\t\"gone\"\n\n");
        std::string expected = ">1h";
        std::size_t from = 0;
        while (from < c.expected.size()) {
            std::size_t space = c.expected.find(' ', from);
            if (space == std::string::npos) space = c.expected.size();
            expected += "\t\"" + c.expected.substr(from, space - from) + "\"\n";
            from = space + 1;
        }
        // A field the form lacks goes; another field keeps the file's strings.
        EXPECT_EQ(merge_histories(form(), path_), expected + "\n>2h\t\"other\"\n\n");
    }
}

// What another session saved is read whole by the merge too: a value full
// of quotes and backslashes stands on a line longer than any chunk.
TEST_F(LoopHistoryFileTest, MergeKeepsLongEscapedValuesOfTheFile) {
    use_history_file();
    form().settings.history_mark = '>';
    place_fields({{1, 250, 1, 1}});
    std::string quotes;
    while (quotes.size() < 250) quotes += "\"\\";
    make_text(1, "", {quotes});
    std::string saved = format_histories(form());
    ASSERT_GT(saved.size(), 500u);
    write_file(path_, saved);

    reset_global_state();
    use_history_file();
    form().settings.history_mark = '>';
    place_fields({{1, 250, 1, 1}});
    make_text(1, "");
    history_note_recorded(1, "new", 30, form().history_settings.dedup);
    EXPECT_EQ(merge_histories(form(), path_), saved.substr(0, saved.size() - 1) + "\t\"new\"\n\n");
}

// The save merges only when the file is not the one the session read: a
// session alone writes its rings, which hold the file's strings already.
TEST_F(LoopHistoryFileTest, SaveMergesOnlyWhenAnotherSessionSavedMeanwhile) {
    write_file(path_, ">1h\t\"a\"\n\n");
    use_history_file();
    place_fields({{1, 8, 1, 1}});
    make_text(1, "", {"a", "mine"});
    history_note_recorded(1, "mine", 30, form().history_settings.dedup);
    read_by_script(path_);
    open_history_file(form());
    // Another session replaces the file with its own values.
    write_file(path_ + ".other", ">1h\t\"a\"\n\t\"theirs\"\n\n");
    ASSERT_EQ(std::rename((path_ + ".other").c_str(), path_.c_str()), 0);
    save_histories();
    EXPECT_EQ(read_file(path_), ">1h\t\"a\"\n\t\"theirs\"\n\t\"mine\"\n\n");
}
