// Building the command lines and writing or running them.
#include "loop_test_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/shell.h"

using namespace loop_test;

namespace {

struct Captured {
    std::string out;
    std::string err;
    bool exited = false;
    int status = 0;
};

Captured run_all() {
    Captured c;
    // Commands for an output file go to the file itself.
    bool to_file = settings.has_output_file;
    message_stream().capture_begin();
    if (!to_file) output_stream().capture_begin();
    try {
        run_commands(form());
    } catch (const ProgramExit& e) {
        c.exited = true;
        c.status = e.status;
    }
    c.err = message_stream().capture_take();
    if (!to_file) c.out = output_stream().capture_take();
    return c;
}

// Builds one entry in run mode and returns the command.
std::string built(const std::vector<Piece>& pieces) {
    settings.command_output_mode = 0;
    LineNode* entry = add_output(pieces);
    char buffer[256];
    std::memset(buffer, 'Z', sizeof buffer);
    build_command(form(), buffer, entry->pieces->next);
    return buffer;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LoopCommandsTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        place_fields({{1, 8, 1, 1}, {2, 8, 10, 1}, {3, 8, 20, 1}, {4, 8, 30, 1}, {5, 8, 40, 1}});
        make_text(1, "abc");
        make_select(2, {{"Yes", "yes-value"}, {"No", "no-value"}}, 1,
                    KIND_SELECT | FLAG_FREE_TEXT);
        make_template(3, "AB-1    ", "  -     ", "0123456789AB", KIND_TEMPLATE | FLAG_TRIM);
        make_template(4, "AB-1    ", "  -     ", "0123456789AB");
        make_number(5, "-12");
        reset_fields(form(), false);
    }
};

}  // namespace

TEST_F(LoopCommandsTest, WriteModeOneLinePerEntry) {
    add_output({lit("echo "), ref(1)});
    add_output({lit("copy a b."), counter()});
    settings.run_counter = 3;
    Captured c = run_all();
    EXPECT_EQ(c.out, "echo abc\ncopy a b.3\n");
    EXPECT_EQ(c.err, "");
}

TEST_F(LoopCommandsTest, NoLineEndJoinsEntriesInWriteMode) {
    add_output({lit("foo")}, true);
    add_output({lit("bar")});
    EXPECT_EQ(run_all().out, "foobar\n");
}

TEST_F(LoopCommandsTest, NoLineEndAtLastEntryWritesNoNewline) {
    add_output({lit("foo")}, true);
    EXPECT_EQ(run_all().out, "foo");
}

TEST_F(LoopCommandsTest, WriteModeHasNoLengthLimit) {
    std::string long_text(300, 'x');
    add_output({lit(long_text), ref(1), lit(long_text)});
    EXPECT_EQ(run_all().out, long_text + "abc" + long_text + "\n");
}

TEST_F(LoopCommandsTest, FieldTextsByKind) {
    add_output({ref(1), lit("|"), ref(2), lit("|"), ref(3), lit("|"), ref(4), lit("|"), ref(5),
                lit("|"), ref(9), lit("|")});
    EXPECT_EQ(run_all().out, "abc|no-value|AB-1|AB-1    |-12||\n");
    // In free-text typing the selection field gives what was typed.
    Field* s = field(2);
    s->flags |= FLAG_TYPING;
    std::strcpy(s->value, "typed");
    EXPECT_EQ(run_all().out, "abc|typed|AB-1|AB-1    |-12||\n");
}

TEST_F(LoopCommandsTest, TrimOfAllBlankTemplateIsEmpty) {
    std::strcpy(field(3)->value, "        ");
    add_output({lit("<"), ref(3), lit(">")});
    EXPECT_EQ(run_all().out, "<>\n");
}

TEST_F(LoopCommandsTest, SelectionWithoutValidChoiceGivesNothing) {
    field(2)->choices.current = 7;
    add_output({lit("<"), ref(2), lit(">")});
    EXPECT_EQ(run_all().out, "<>\n");
}

// The 126-byte limit of run mode: literals and the counter may fill it, a
// field value only to 125; the first piece that does not fit drops the rest.
struct LimitCase {
    const char* name;
    std::vector<Piece> pieces;
    std::string command;
};

std::ostream& operator<<(std::ostream& os, const LimitCase& c) { return os << c.name; }

class LoopCommandLimit : public LoopCommandsTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LoopCommandLimit, Built) {
    // Field 1 holds "abcdef" (6 bytes), field 4 a template of 8.
    std::strcpy(field(1)->value, "abcdef");
    EXPECT_EQ(built(GetParam().pieces), GetParam().command);
}

const std::string L120(120, 'l');
const std::string L121(121, 'l');
const std::string L125(125, 'l');

INSTANTIATE_TEST_SUITE_P(
    Pieces, LoopCommandLimit,
    ::testing::Values(
        LimitCase{"LiteralFillsTo126", {lit(L120), lit("123456")}, L120 + "123456"},
        LimitCase{"LiteralPast126Dropped", {lit(L121), lit("123456")}, L121},
        LimitCase{"FieldTo125Fits", {lit(L120.substr(1)), ref(1)}, L120.substr(1) + "abcdef"},
        LimitCase{"FieldReaching126Dropped", {lit(L120), ref(1)}, L120},
        LimitCase{"RestDroppedAfterMiss", {lit(L120), ref(1), lit("x")}, L120},
        LimitCase{"CounterFillsTo126", {lit(L125), counter()}, L125 + "1"},
        LimitCase{"LongLiteralAloneDropped", {lit(std::string(127, 'q')), lit("x")}, ""},
        LimitCase{"EmptyFieldAt126", {lit(L125 + "9"), ref(9), lit("")}, L125 + "9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoopHasText, BlanksAndTabsOnly) {
    EXPECT_FALSE(has_text(""));
    EXPECT_FALSE(has_text(" \t  "));
    EXPECT_TRUE(has_text(" \tx"));
    EXPECT_TRUE(has_text("\n"));
    EXPECT_TRUE(has_text("\x81\x40"));  // a double-byte blank is text
}

TEST_F(LoopCommandsTest, RunModeEchoesAndRunsEachEntry) {
    settings.command_output_mode = 0;
    char path[] = "/tmp/loop_run_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The no-line-end flag does not join commands in run mode.
    add_output({lit("printf %s >> "), lit(path), lit(" "), ref(1)}, true);
    add_output({lit("printf %s >> "), lit(path), lit(" :"), counter()});
    Captured c = run_all();
    EXPECT_FALSE(c.exited);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, std::string("% printf %s >> ") + path + " abc\n% printf %s >> " + path +
                         " :1\n");
    EXPECT_EQ(read_file(path), "abc:1");
    std::remove(path);
}

TEST_F(LoopCommandsTest, RunModeBlankCommandEchoedOnly) {
    settings.command_output_mode = 0;
    add_output({lit(" \t ")});
    Captured c = run_all();
    EXPECT_FALSE(c.exited);
    EXPECT_EQ(c.err, "%  \t \n");
}

// A command's own failure is its business: its status or signal follows
// its echo and the next command still runs.
TEST_F(LoopCommandsTest, RunModeCommandFailuresAreReportedAndTheRunGoesOn) {
    settings.command_output_mode = 0;
    add_output({lit("exit 3")});
    add_output({lit("kill -TERM $$")});
    add_output({lit("true")});
    Captured c = run_all();
    EXPECT_FALSE(c.exited);
    EXPECT_EQ(c.err, "% exit 3\n% exit 3\n% kill -TERM $$\n% signal 15\n% true\n");
}

// Only a shell that cannot be started ends the program, naming that shell.
TEST_F(LoopCommandsTest, RunModeShellThatCannotStartEndsWithStatus1) {
    EXPECT_STREQ(shell_path(), "/bin/sh");
    const std::string missing = "/nonexistent/zarvel-test/sh";
    set_shell_path(missing.c_str());
    settings.command_output_mode = 0;
    add_output({lit("true")});
    add_output({lit("echo never")});
    Captured c = run_all();
    EXPECT_TRUE(c.exited);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.err, "% true\nzarvel error: can't execute `" + missing + "': No such file or directory\n");
}

TEST_F(LoopCommandsTest, RunModeUsesCommandBuffer) {
    settings.command_output_mode = 0;
    const char* buffer = allocate_command_buffer();
    add_output({lit("true "), ref(1)});
    run_all();
    EXPECT_STREQ(buffer, "true abc");
}

// Output files: "wt" empties the file once at start, "at" (f+) keeps it;
// every run appends.
class LoopOutputFile : public LoopCommandsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LoopOutputFile, EmptiedOnceThenAppended) {
    char path[] = "/tmp/loop_out_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "old\n", 4), 4);
    close(fd);
    settings.has_output_file = true;
    settings.output_file = path;
    settings.output_append = GetParam();
    open_output_file();
    add_output({lit("run "), counter()});
    run_all();
    EXPECT_EQ(read_file(path), std::string(GetParam() ? "old\n" : "") + "run 1\n");
    settings.run_counter = 2;
    run_all();
    EXPECT_EQ(read_file(path), std::string(GetParam() ? "old\n" : "") + "run 1\nrun 2\n");
    reset_commands();
    std::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Modes, LoopOutputFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Append" : "Empty"; });

TEST_F(LoopCommandsTest, OutputFileThatCannotOpenEnds) {
    settings.has_output_file = true;
    settings.output_file = "/nonexistent-dir/out.txt";
    message_stream().capture_begin();
    try {
        open_output_file();
        ADD_FAILURE() << "no ending";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(message_stream().capture_take(), "zarvel error: can't open `/nonexistent-dir/out.txt': No such file or directory\n");
}

TEST_F(LoopCommandsTest, OutputFileThatCannotBeReopenedEnds) {
    char dir[] = "/tmp/loop_dir_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/out.txt";
    settings.has_output_file = true;
    settings.output_file = path;
    open_output_file();
    add_output({lit("x")});
    // The directory goes away while the form is shown.
    std::remove(path.c_str());
    rmdir(dir);
    Captured c = run_all();
    EXPECT_TRUE(c.exited);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.err, "zarvel error: can't open `" + path + "': No such file or directory\n");
}
