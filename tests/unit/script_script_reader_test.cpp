// Finding scripts, reading them line by line, includes and string files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/startup.h"
#include "errors/error_report.h"
#include "script/field_definition.h"
#include "model/records.h"
#include "platform/heap.h"
#include "platform/streams.h"
#include "platform/text_file.h"
#include "script/blocks.h"
#include "script/script_reader.h"
#include "script/setting_rules.h"
#include "tests/unit/test_form.h"

namespace {

// A fresh temporary directory that is the current directory while it lives.
class TempDir {
public:
    // mkdtemp replaces the X's in pattern with characters that make the name unique and creates
    // the directory, so pattern has to be a writable array. The previous current directory is
    // saved before the switch, because the destructor needs it to go back.
    TempDir() {
        char pattern[] = "/tmp/zvscr-XXXXXX";
        path_ = mkdtemp(pattern);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        // Leaves the directory before deleting it. Otherwise the process would stand in a removed
        // directory, and the next TempDir could not read its current path.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(path_);
    }
    const std::string& path() const { return path_; }
    // Writes a file (relative to the directory), making its directories.
    void write(const std::string& name, const std::string& bytes) const {
        // Names in the tests are relative, as in "lib/common.zvl", and the parent directories are
        // made on the way. The binary mode keeps bytes such as "\r" and NUL exactly as the test
        // gave them.
        std::filesystem::path p = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

private:
    std::string path_;
    std::filesystem::path old_;
};

// Gives a test a fresh global state and a search path of its own. The form, the reader state and
// the error record are process-wide, so tests look at them through form(), reader() and
// error_record after calling run() or open_script().
class ScriptReader : public ::testing::Test {
protected:
    void SetUp() override {
        reset_global_state();
        // The value is copied into old_path_ because the pointer from getenv may not survive the
        // setenv below. had_path_ keeps "unset" apart from "set to nothing", so that TearDown can
        // restore either.
        const char* path = std::getenv("ZARVELPATH");
        had_path_ = path != nullptr;
        if (path) old_path_ = path;
        setenv("ZARVELPATH", "", 1);
    }
    void TearDown() override {
        if (had_path_) setenv("ZARVELPATH", old_path_.c_str(), 1);
        else unsetenv("ZARVELPATH");
        message_stream().capture_take();
        // Puts back a limit of 64 << 20 = 67108864 bytes, since the low-memory test leaves a much
        // smaller one behind.
        heap_set_limit(std::size_t{64} << 20);
        reset_global_state();
    }

    // Searches and reads a script as start-up does; returns the exit status
    // (0 when reading ended normally). The error record tells the rest.
    int run(const std::string& name) {
        // open_script hands over an open file that the caller must close, which is why both the
        // normal path and the catch below call text_close.
        TextFile* file = open_script(name.c_str());
        if (!file) {
            // ADD_FAILURE does not leave the function, so -1 is returned as well. It matches
            // neither of the statuses the tests expect, 0 and 1.
            ADD_FAILURE() << "not found: " << name;
            return -1;
        }
        // A script error ends reading by throwing ProgramExit, with the status as its payload.
        // Catching it here lets the test go on and inspect error_record, which still holds the
        // error number, file and line.
        try {
            read_script(reader(), file);
        } catch (const ProgramExit& e) {
            text_close(file);
            return e.status;
        }
        text_close(file);
        return 0;
    }

    std::vector<std::string> screen() const {
        std::vector<std::string> rows;
        // The list head is a sentinel without a row of its own, so the walk starts at its next
        // node and an empty form gives an empty vector.
        for (const LineNode* n = form().screen_lines.next; n; n = n->next) rows.emplace_back(n->text);
        return rows;
    }

    int output_count() const {
        int n = 0;
        for (const LineNode* e = form().output_entries.next; e; e = e->next) ++n;
        return n;
    }

    bool had_path_ = false;
    std::string old_path_;
};

// ---- match_keyword

TEST(ScriptKeyword, WordsMatchingAKeyword) {
    struct Case {
        const char* keyword;
        const char* text;
        bool matches;
    };
    // The word may be any beginning of the keyword, in either case, and what follows the whole
    // keyword does not matter: "formatted" matches. A shorter beginning must not run into a
    // different letter or a digit: "fo:" matches, "foo" and "f1" do not. Empty text and a leading
    // blank match nothing.
    const std::vector<Case> cases = {
        {"format", "f", true},        {"format", "FORM", true},    {"format", "Format", true},
        {"format", "formatted", true}, {"format", "fo:", true},    {"format", "f extra", true},
        {"format", "FORMAT#", true},  {"format", "foo", false},    {"format", "fmt", false},
        {"format", "f1", false},      {"format", "", false},       {"format", " f", false},
        {"format", "output", false},  {"output", "o", true},       {"output", "OUT-x", true},
        {"output", "out1", false},    {"output", "\x82\xa0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match_keyword(c.keyword, c.text), c.matches) << c.keyword << " / " << c.text;
    }
}

// ---- open_script

TEST_F(ScriptReader, ExtensionRule) {
    TempDir dir;
    dir.write("form.zvl", "");
    dir.write("plain", "");
    dir.write("form.txt", "");
    dir.write("sub.d/form.zvl", "");
    dir.write("a.d\x95\x5c", "");  // the last byte is the second byte of a character
    struct Case {
        const char* name;
        const char* opened;
    };
    // A name without a dot in its last part gets ".zvl", a closing dot is taken off and stops
    // that, and an extension already there stays. The dot in "sub.d/form" belongs to the directory
    // and does not count. In the last name 0x5C looks like a backslash but is half of a character.
    // Taken as a separator, it would hide the dot before it and ".zvl" would be added.
    const std::vector<Case> cases = {
        {"form", "form.zvl"},
        {"plain.", "plain"},
        {"form.txt", "form.txt"},
        {"sub.d/form", "sub.d/form.zvl"},
        {"a.d\x95\x5c", "a.d\x95\x5c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFile* file = open_script(c.name);
        ASSERT_NE(file, nullptr);
        text_close(file);
        // The source name is compared after the file is closed: it lives in the error record, not
        // in the TextFile.
        EXPECT_STREQ(error_record.source, c.opened);
    }
    EXPECT_EQ(open_script("missing"), nullptr);
    EXPECT_STREQ(error_record.source, "missing.zvl");
}

TEST_F(ScriptReader, NamesAreBoundedBy80Bytes) {
    TempDir dir;
    // 75 bytes and the 4 of ".zvl" make 79, which still leaves room for the closing NUL in 80
    // bytes.
    const std::string n75(75, 'n');
    dir.write(n75 + ".zvl", "");
    TextFile* file = open_script(n75.c_str());
    ASSERT_NE(file, nullptr);
    text_close(file);
    EXPECT_EQ(std::string(error_record.source), n75 + ".zvl");

    // 76 + 4 = 80 bytes no longer fit, so the search fails although a file of exactly that name
    // exists.
    const std::string n76(76, 'n');
    dir.write(n76 + ".zvl", "");
    EXPECT_EQ(open_script(n76.c_str()), nullptr);

    // A longer name is cut to 79 bytes before the rules apply.
    const std::string n79(79, 'm');
    dir.write(n79, "");
    // The 83 bytes are cut to the 79 m's, and with them goes the extension. The rule then wants to
    // add ".zvl", which does not fit, so the name is refused even though a file called n79 is
    // there.
    EXPECT_EQ(open_script((n79 + ".zvl").c_str()), nullptr);
    EXPECT_EQ(std::string(error_record.source), n79);
    // 70 + 3 + 20 = 93 bytes, cut to 79. The ".xy" survives the cut and counts as an extension, so
    // nothing is added and the recorded name keeps its 79 bytes.
    file = open_script((n79.substr(0, 70) + ".xy" + std::string(20, 'z')).c_str());
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(std::string(error_record.source).size(), 79u);
}

TEST_F(ScriptReader, NamesAreSearchedByteForByte) {
    TempDir dir;
    // A lead byte before a byte that cannot follow it stays in the name.
    dir.write("a\x81!b.zvl", "");
    dir.write("\x81/form.zvl", "");
    // In the first name "!" and in the second "/" follows the lead byte 0x81, and neither can be
    // the second half of a character. Both names still get ".zvl" and are found under their
    // unchanged bytes.
    for (const char* name : {"a\x81!b", "\x81/form"}) {
        SCOPED_TRACE(name);
        TextFile* file = open_script(name);
        EXPECT_NE(file, nullptr);
        text_close(file);
    }
    // A name cut at 79 bytes loses a whole character, not half of one.
    const std::string n77(77, 'n');
    dir.write(n77, "");
    // The n's and the dot take 78 bytes, so a cut at 79 would fall inside the two-byte character.
    // Dropping the whole character leaves a closing dot, which means "no extension", and the file
    // named by the n's alone is opened.
    TextFile* file = open_script((n77 + ".\x82\xa0.zvl").c_str());
    EXPECT_NE(file, nullptr);
    text_close(file);
}

TEST_F(ScriptReader, SearchPathWalk) {
    TempDir dir;
    const std::string a = dir.path() + "/a";
    const std::string b = dir.path() + "/b";
    dir.write("a/only_a.zvl", "");
    dir.write("b/form.zvl", "");
    dir.write("b/in_both.zvl", "");
    dir.write("in_both.zvl", "");
    dir.write("sub\\back.zvl", "");

    // Blanks, tabs, commas and semicolons separate directories, and a run of them, or one at
    // either end, adds no empty entry. Directory a holds no form.zvl, so the walk has to go on to
    // b.
    setenv("ZARVELPATH", (" ," + a + ";\t" + b + ";").c_str(), 1);
    TextFile* file = open_script("form");
    ASSERT_NE(file, nullptr);
    text_close(file);
    // After a hit in a search directory the record holds the joined path, not the name that was
    // asked for.
    EXPECT_EQ(std::string(error_record.source), b + "/form.zvl");

    // The current directory comes first.
    file = open_script("in_both");
    ASSERT_NE(file, nullptr);
    text_close(file);
    EXPECT_STREQ(error_record.source, "in_both.zvl");

    // A failed search leaves the name as it searched it.
    EXPECT_EQ(open_script("nowhere"), nullptr);
    EXPECT_STREQ(error_record.source, "nowhere.zvl");

    // A colon separates directories as a semicolon does, alone or beside
    // the others.
    for (const std::string& list : {a + ":" + b, "::" + a + ":;" + b + ":"}) {
        SCOPED_TRACE(list);
        setenv("ZARVELPATH", list.c_str(), 1);
        file = open_script("form");
        ASSERT_NE(file, nullptr);
        text_close(file);
        EXPECT_EQ(std::string(error_record.source), b + "/form.zvl");
    }

    // A directory ending in a separator is used as it is.
    setenv("ZARVELPATH", "sub\\", 1);
    file = open_script("back");
    ASSERT_NE(file, nullptr);
    text_close(file);
    EXPECT_STREQ(error_record.source, "sub\\back.zvl");

    // A directory and name of 80 bytes or more end the search there.
    const std::string deep = dir.path() + "/" + std::string(79 - dir.path().size() - 9, 'd');
    // The directory b does hold the file but comes after the long one, so it is not reached. With
    // the order swapped below, b is tried first and the long entry does no harm.
    setenv("ZARVELPATH", (deep + ";" + b).c_str(), 1);
    EXPECT_EQ(open_script("form"), nullptr);
    setenv("ZARVELPATH", (b + ";" + deep).c_str(), 1);
    EXPECT_NE(file = open_script("form"), nullptr);
    text_close(file);
}

TEST_F(ScriptReader, AbsoluteNamesAreTriedOnce) {
    TempDir dir;
    // Joined to the search directory these would be found.
    dir.write("lib/zvscr-absent/form.zvl", "");
    dir.write("lib/A:form.zvl", "");
    setenv("ZARVELPATH", (dir.path() + "/lib").c_str(), 1);
    // A leading slash, a leading backslash and a drive letter with a colon each make a name
    // absolute, so the search directory is not put in front of it.
    EXPECT_EQ(open_script("/zvscr-absent/form"), nullptr);
    EXPECT_EQ(open_script("\\zvscr-absent/form"), nullptr);
    EXPECT_EQ(open_script("A:form"), nullptr);
    // A directory part alone does not make a name absolute: this one is still joined to the search
    // directory and found.
    TextFile* file = open_script("zvscr-absent/form");
    ASSERT_NE(file, nullptr);
    text_close(file);
}

// ---- read_script

TEST_F(ScriptReader, LinesAreDispatchedByKind) {
    TempDir dir;
    dir.write("form.zvl",
              "# comment\n"
              "\n"
              "   \t\n"
              "  -t 8\n"
              "format the rest is ignored\n"
              ">1 name\n"
              "# a block line\n"
              " .not the end\n"
              ".end\n"
              "Output\n"
              "-l\n"
              "echo >1\n"
              ".\n"
              "  >1 'default'\r\n"
              "'older' 'newer'\n"
              "FORM\n"
              "a\tb\n"
              ".\n");
    // The script has 18 lines. Outside a block, blank lines and comments are skipped. Inside one,
    // lines belong to the block up to a line whose first byte is a dot, so "# a block line" and "
    // .not the end" become screen rows while ".end" closes the block.
    EXPECT_EQ(run("form"), 0);
    // The two bytes of ">1" turn into two blanks, which with the blank before "name" make three.
    // The tab after "a" fills up to column 8, as "-t 8" asked, giving seven blanks.
    EXPECT_EQ(screen(), (std::vector<std::string>{"   name", "# a block line", " .not the end", "a       b"}));
    EXPECT_EQ(output_count(), 2);
    EXPECT_FALSE(form().settings.keep_values);  // -l was an output line
    EXPECT_EQ(form().settings.tab_width, 8);
    EXPECT_EQ(reader().current_field, 1);
    // Four rows are filled, so the row that comes next is the fifth.
    EXPECT_EQ(reader().screen_row, 5);
    const FieldEntry* entry = find_entry(&form().definitions, 1);
    ASSERT_NE(entry, nullptr);
    // The head of the string ring holds the default, and the strings added later follow it with
    // the newest first. Hence "newer" stands before "older".
    EXPECT_STREQ(entry->strings->text, "default");
    EXPECT_STREQ(entry->strings->next->text, "newer");
    EXPECT_EQ(error_record.line, 18);
    EXPECT_EQ(reader().depth, 0);
}

TEST_F(ScriptReader, ErrorsNameTheFileAndLine) {
    // name labels the case in a failure message. line is the line the error record must end on,
    // and context the detail it keeps with the error number.
    struct Case {
        const char* name;
        std::string script;
        int error;
        int line;
        const char* context;
    };
    const std::vector<Case> cases = {
        {"unknown kind", "# x\nfmt\n", 108, 2, ""},
        {"unknown kind after blanks", "\n  ?\n", 108, 2, ""},
        {"format block left open", "format\n>1\n", 106, 2, ""},
        {"output block left open", "output\necho\n\n", 107, 3, ""},
        {"string line first", "\"x\"\n", 83, 1, ""},
        {"string line for a number field", ">2n\n'x'\n", 84, 2, " (\x91\xe6 2 \x97\x93)"},
        {"string line for a template field", ">3t >>\n'x'\n", 84, 2, " (\x91\xe6 3 \x97\x93)"},
        {"error inside a format block", "format\nok\n>x\n.\n", 62, 3, ""},
        {"option line", "-lz\n", 52, 1, " (`z')"},
        {"a line over 255 bytes", "\n-l #" + std::string(252, '#') + "\nzzz\n", 109, 2, ""},
        {"a long comment is one line", "#" + std::string(300, '#') + "\nzzz\n", 108, 2, ""},
        {"a NUL byte ends the line", std::string("-l\0-z\n\0\n-z\n", 10), 52, 3, " (`z')"},
        {"a long string line of a selection", ">4s 'a' 'b'\n'c' '" + std::string(300, 'v') + "'\n", 109, 2, ""},
        {"a long string line of a text field is one line", ">4 'a'\n'" + std::string(300, 'v') + "'\nzzz\n", 108, 3, ""},
        {"a format line over 255 bytes", "format\n" + std::string(256, 'f') + "\n.\n", 109, 2, ""},
        {"carriage returns are dropped", "-l\r\n-z\r\n", 52, 2, " (`z')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round: error_record, the form and the reader still hold what the previous
        // script left.
        reset_global_state();
        TempDir dir;
        dir.write("e.zvl", c.script);
        EXPECT_EQ(run("e"), 1);
        EXPECT_EQ(error_record.number, c.error);
        EXPECT_STREQ(error_record.source, "e.zvl");
        EXPECT_EQ(error_record.line, c.line);
        EXPECT_STREQ(error_record.context, c.context);
    }
}

// An output line is read whole, however long: one entry, its text intact,
// and the lines after it counted as they are in the file.
TEST_F(ScriptReader, LongOutputLineIsOneEntry) {
    TempDir dir;
    const std::string tail(5000, 't');
    dir.write("form.zvl", "format\n>1\n.\noutput\necho " + tail + " >1 | tr a b\n.\n-z\n");
    EXPECT_EQ(run("form"), 1);
    EXPECT_EQ(error_record.number, 52);
    EXPECT_EQ(error_record.line, 7);
    // ASSERT rather than EXPECT, because the loop below goes through the first entry and would
    // follow a null pointer if there were none.
    ASSERT_EQ(output_count(), 1);
    std::string text;
    int fields = 0;
    // An output line is kept as a list of pieces behind a sentinel. A negative tag marks literal
    // text, and a piece for a field carries the field number as its tag.
    for (const LineNode* p = form().output_entries.next->pieces->next; p; p = p->next) {
        if (p->tag < 0) text += p->text;
        if (p->tag == 1) ++fields;
    }
    // The blanks on both sides of ">1" stay in the text pieces, so two blanks meet where the field
    // was taken out.
    EXPECT_EQ(text, "echo " + tail + "  | tr a b");
    EXPECT_EQ(fields, 1);
}

TEST_F(ScriptReader, KeywordsBeforeTheFieldMark) {
    TempDir dir;
    // With the field mark f, "fmt" is a field definition line, while "f"
    // alone still opens a format block.
    dir.write("k.zvl", "-c f\nf\nf1\n.\nfmt\n");
    EXPECT_EQ(run("k"), 1);
    EXPECT_EQ(error_record.number, 62);
    EXPECT_EQ(error_record.line, 5);
    EXPECT_EQ(screen(), (std::vector<std::string>{"  "}));
}

TEST_F(ScriptReader, RowsRunOnAcrossBlocksAndIncludes) {
    TempDir dir;
    dir.write("inc.zvl", "format\n>2\n.\n");
    dir.write("rows.zvl", "format\nfirst\nsecond\n.\n-I inc\nformat\n>3\n.\n");
    // The main script fills rows 1 and 2, the included block puts field 2 on row 3, and the block
    // after the include puts field 3 on row 4. If an include restarted the row count, fields would
    // land on rows already taken.
    EXPECT_EQ(run("rows"), 0);
    EXPECT_EQ(screen().size(), 4u);
    const PositionNode* root = form().positions.right;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->number, 2);
    EXPECT_EQ(root->row, 3);
    // Positions form a tree ordered by field number. Field 2 came first and is the root, so the
    // larger number 3 hangs on its right.
    ASSERT_NE(root->right, nullptr);
    EXPECT_EQ(root->right->row, 4);
}

// ---- Includes

// Writes a chain of n scripts, s1 including s2 and so on.
void write_chain(const TempDir& dir, int n) {
    for (int i = 1; i <= n; ++i) {
        std::string body = std::string("# level ").append(std::to_string(i)).append("\n");
        // Scripts before the last include the next one, so s1 holds "-I s2". The last holds a
        // definition of field n instead, which lets a test see how deep reading got. The scripts
        // have two lines each.
        body.append(i < n ? "-I s" : ">").append(std::to_string(i < n ? i + 1 : i)).append("\n");
        dir.write(std::string("s").append(std::to_string(i)).append(".zvl"), body);
    }
}

TEST_F(ScriptReader, EightNestedScriptsAreRead) {
    TempDir dir;
    write_chain(dir, 8);
    EXPECT_EQ(run("s1"), 0);
    EXPECT_EQ(reader().current_field, 8);  // carried back from the deepest
    EXPECT_EQ(reader().depth, 0);
    EXPECT_STREQ(error_record.source, "s1.zvl");
    EXPECT_EQ(error_record.line, 2);
}

TEST_F(ScriptReader, NinthNestedScriptIsRefused) {
    TempDir dir;
    write_chain(dir, 9);
    // s1 and seven includes make the eight scripts allowed; the eighth include is one too many.
    // The record already names s9.zvl when the error is raised.
    EXPECT_EQ(run("s1"), 1);
    EXPECT_EQ(error_record.number, 105);
    EXPECT_STREQ(error_record.context, " ( 7 \x89\xf1\x82\xdc\x82\xc5)");  // " ( 7 回まで)"
    EXPECT_STREQ(error_record.source, "s9.zvl");
}

TEST_F(ScriptReader, ErrorsInsideAndAfterAnIncludeNameTheirFile) {
    TempDir dir;
    dir.write("bad.zvl", "# one\n# two\nbogus\n");
    dir.write("good.zvl", "# one\n# two\n# three\n# four\n");
    dir.write("main1.zvl", "# a\n-I bad\n");
    dir.write("main2.zvl", "# a\n-l -I good -t 3\nbogus\n");

    EXPECT_EQ(run("main1"), 1);
    EXPECT_EQ(error_record.number, 108);
    EXPECT_STREQ(error_record.source, "bad.zvl");
    EXPECT_EQ(error_record.line, 3);

    reset_global_state();
    EXPECT_EQ(run("main2"), 1);
    EXPECT_EQ(error_record.number, 108);
    EXPECT_STREQ(error_record.source, "main2.zvl");
    EXPECT_EQ(error_record.line, 3);
    EXPECT_EQ(form().settings.tab_width, 3);  // the option line went on after the include
}

TEST_F(ScriptReader, IncludesFollowTheSearchRules) {
    TempDir dir;
    dir.write("lib/common.zvl", "-t 7\n");
    dir.write("main.zvl", "-I common\n");
    setenv("ZARVELPATH", (dir.path() + "/lib").c_str(), 1);
    EXPECT_EQ(run("main"), 0);
    EXPECT_EQ(form().settings.tab_width, 7);
    EXPECT_STREQ(error_record.source, "main.zvl");
}

TEST_F(ScriptReader, MissingIncludes) {
    TempDir dir;
    setenv("ZVSCR_NAME", "absent", 1);
    dir.write("opt.zvl", "-I? %ZVSCR_NAME% -t 6\n-S? nothing.txt\n");
    EXPECT_EQ(run("opt"), 1);  // S? before any field: 91
    EXPECT_EQ(error_record.number, 91);
    EXPECT_EQ(form().settings.tab_width, 6);

    reset_global_state();
    dir.write("opt2.zvl", ">1\n-I? absent\n-S? absent.txt\n-l\n");
    EXPECT_EQ(run("opt2"), 0);
    EXPECT_TRUE(form().settings.keep_values);
    EXPECT_STREQ(error_record.source, "opt2.zvl");
    EXPECT_EQ(error_record.line, 4);

    reset_global_state();
    dir.write("hard.zvl", "# x\n-I %ZVSCR_NAME%\n");
    // In English the directories tried follow (here only the current one).
    const char* all = std::getenv("LC_ALL");
    // A copy, since the setenv below may invalidate the pointer from getenv. Afterwards all only
    // tells whether the variable had been set.
    std::string saved_all = all ? all : "";
    setenv("LC_ALL", "C", 1);
    message_stream().capture_begin();
    EXPECT_EQ(run("hard"), 1);
    EXPECT_EQ(message_stream().capture_take(),
              "zarvel error: can't open `absent': No such file or directory\nsearched: .\n");
    if (all) setenv("LC_ALL", saved_all.c_str(), 1);
    else unsetenv("LC_ALL");
    EXPECT_EQ(error_record.number, 0);
    unsetenv("ZVSCR_NAME");
}

// ---- String files

std::vector<std::string> ring_texts(const StringNode* head) {
    // The strings form a ring that closes at its head. The head holds the field's own text and is
    // left out, so a field without further strings gives an empty vector.
    std::vector<std::string> texts;
    for (const StringNode* p = head->next; p != head; p = p->next) texts.emplace_back(p->text);
    return texts;
}

TEST(ScriptStringLine, Cleaning) {
    struct Case {
        std::string raw;
        std::string clean;
    };
    // A tab becomes a blank, other control bytes and the bytes 0x80 and 0xFD to 0xFF go, and a
    // newline ends the line. Two-byte characters stay whole, and so do single bytes such as 0xB1.
    // A lead byte with a wrong second byte is dropped together with it. The literal is split
    // before "b" because a hex escape would otherwise swallow that letter as a digit.
    const std::vector<Case> cases = {
        {"plain\n", "plain"},
        {"a\tb", "a b"},
        {"a\x01\x7f\x80\xfd\xfe\xff" "b", "ab"},
        {"\x82\xa0\x82\x40", "\x82\xa0\x82\x40"},
        {"\x82\x7f" "a", "a"},          // lead byte without a valid second byte
        {"\x82\x0a", ""},               // lead byte before the newline
        {"\xb1\xdf x", "\xb1\xdf x"},
        {"a\nb", "a"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char dest[256];
        clean_string_line(dest, c.raw.c_str());
        EXPECT_EQ(std::string(dest), c.clean) << c.raw;
    }
}

TEST_F(ScriptReader, StringFilesFillTheCurrentField) {
    TempDir dir;
    dir.write("words.txt", "alpha\nbeta\n\n\x01\nalpha\n\tgamma\n");
    dir.write("choices.txt", "one\nONE\n");
    dir.write("f.zvl", ">1\n-S words.txt\n>2s 'a' 'A' 'b' 'B'\n-S choices.txt\n");
    EXPECT_EQ(run("f"), 0);
    const FieldEntry* text = find_entry(&form().definitions, 1);
    ASSERT_NE(text, nullptr);
    // Strings are added at the front: alpha, then beta before it. The empty line and the one that
    // cleans to nothing add no string. The second alpha moves the existing one to the front
    // instead of repeating it, and the tab before gamma becomes a blank.
    EXPECT_EQ(ring_texts(text->strings), (std::vector<std::string>{" gamma", "alpha", "beta"}));
    const FieldEntry* select = find_entry(&form().definitions, 2);
    ASSERT_NE(select, nullptr);
    std::vector<std::string> choices = ring_texts(select->strings);
    ASSERT_GE(choices.size(), 2u);
    // For a selection the two lines form one pair, kept side by side although they differ only in
    // case. Adding at the front puts the second line of the pair before the first.
    EXPECT_EQ(choices[0], "ONE");
    EXPECT_EQ(choices[1], "one");
    EXPECT_STREQ(error_record.source, "f.zvl");
    EXPECT_EQ(error_record.line, 4);
}

TEST_F(ScriptReader, StringFileWithoutDeduplicationKeepsRepeats) {
    TempDir dir;
    dir.write("w.txt", "x\ny\nx\n");
    // "-u-" has to come before "-S": options act from left to right, and the file is read as soon
    // as its option is met.
    dir.write("f.zvl", ">1\n-u- -S w.txt\n");
    EXPECT_EQ(run("f"), 0);
    EXPECT_EQ(ring_texts(find_entry(&form().definitions, 1)->strings), (std::vector<std::string>{"x", "y", "x"}));
}

// A string file line over 255 bytes is refused rather than read as two
// strings, which in a selection would shift every label and value after it.
TEST_F(ScriptReader, LongStringFileLineIsRefused) {
    TempDir dir;
    dir.write("w.txt", "label\n" + std::string(256, 'v') + "\n");
    dir.write("s.zvl", ">4s 'a' 'b'\n-S w.txt\n");
    EXPECT_EQ(run("s"), 1);
    EXPECT_EQ(error_record.number, 109);
    EXPECT_STREQ(error_record.source, "w.txt");
    EXPECT_EQ(error_record.line, 2);
}

TEST_F(ScriptReader, StringFileErrorsNameTheStringFile) {
    TempDir dir;
    dir.write("w.txt", "\n\nfirst\n");
    dir.write("n.zvl", "# x\n>4n\n-S w.txt\n");
    EXPECT_EQ(run("n"), 1);
    EXPECT_EQ(error_record.number, 84);
    EXPECT_STREQ(error_record.context, " (\x91\xe6 4 \x97\x93)");
    EXPECT_STREQ(error_record.source, "w.txt");
    EXPECT_EQ(error_record.line, 3);

    // A field without an entry: 110, at the first string.
    reset_global_state();
    char scratch[256];
    try {
        // Calls the include directly for field 9, which has no definition after the reset. Coming
        // back without an exception would be wrong, hence the ADD_FAILURE behind it.
        include_file(reader(), "w.txt", scratch, false, 9);
        ADD_FAILURE();
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(error_record.number, 110);
    EXPECT_EQ(error_record.line, 3);

    // An empty string file needs no entry.
    reset_global_state();
    dir.write("empty.txt", "\n\x01\n");
    // Both lines clean to nothing, so no entry is looked up. The result points just behind the
    // file name, where the option line goes on.
    EXPECT_STREQ(include_file(reader(), "empty.txt -l", scratch, false, 9), " -l");
}

TEST_F(ScriptReader, StringFileRefusedForLowMemory) {
    TempDir dir;
    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += "string number " + std::to_string(i) + "\n";
    dir.write("many.txt", lines);
    dir.write("m.zvl", ">1\n-S many.txt\n");
    dir.write("quiet.zvl", "-M\n>1\n-S many.txt\n-l\n");

    // Leaves 28192 bytes above what is in use. The 2000 texts alone need 34890, so memory must run
    // out partway through the file. The exact line depends on allocation sizes, so the test checks
    // a range.
    heap_set_limit(heap_in_use() + 8192 + 20000);
    EXPECT_EQ(run("m"), 1);
    EXPECT_EQ(error_record.number, 4);
    EXPECT_STREQ(error_record.source, "many.txt");
    EXPECT_GT(error_record.line, 1);
    EXPECT_LT(error_record.line, 2000);

    reset_global_state();
    // Measured again after the reset, because the limit is relative to the heap in use and the
    // first run's strings would distort it.
    heap_set_limit(heap_in_use() + 8192 + 20000);
    EXPECT_EQ(run("quiet"), 0);
    EXPECT_TRUE(form().settings.keep_values);
    // With "-M" running out of memory is not an error: the strings read so far stay in the field,
    // and the script goes on to its "-l" line.
    std::size_t kept = ring_texts(find_entry(&form().definitions, 1)->strings).size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 2000u);
}

}  // namespace
