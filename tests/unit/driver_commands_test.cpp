// Building the command lines and writing or running them.
#include "loop_test_support.h"
#include "temp_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/heap.h"
#include "platform/shell.h"
#include "script/blocks.h"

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
    bool to_file = form().settings.has_output_file;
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

// Builds one entry and returns the command.
std::string built(const std::vector<Piece>& pieces) {
    LineNode* entry = add_output(pieces);
    const LineNode* first = entry->pieces->next;
    std::string buffer(command_length(form(), first) + 1, 'Z');
    build_command(form(), buffer.data(), first);
    EXPECT_EQ(buffer.back(), '\0');
    buffer.pop_back();
    return buffer;
}

// A field or counter reference whose value goes in quoted.
Piece quoted(Piece p) {
    p.text = std::string(1, PIECE_QUOTED);
    return p;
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
    form().settings.run_counter = 3;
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

// A value goes in as it is, or quoted as one word for the shell: safe
// texts bare, others in single quotes, the empty text as ''.
struct QuoteCase {
    const char* name;
    std::string value;
    std::string quoted;
};

std::ostream& operator<<(std::ostream& os, const QuoteCase& c) { return os << c.name; }

class LoopQuotedValue : public LoopCommandsTest, public ::testing::WithParamInterface<QuoteCase> {};

TEST_P(LoopQuotedValue, Built) {
    std::strcpy(field(1)->value, GetParam().value.c_str());
    EXPECT_EQ(built({lit("<"), ref(1), lit(">")}), "<" + GetParam().value + ">");
    EXPECT_EQ(built({lit("<"), quoted(ref(1)), lit(">")}), "<" + GetParam().quoted + ">");
}

INSTANTIATE_TEST_SUITE_P(
    Values, LoopQuotedValue,
    ::testing::Values(
        // Field 1 holds 8 bytes.
        QuoteCase{"SafeMarks", "-_./=:,+", "-_./=:,+"},
        QuoteCase{"SafeLettersDigits", "@%aZ09", "@%aZ09"},
        QuoteCase{"Blank", "my file", "'my file'"},
        QuoteCase{"Quote", "it's", R"('it'\''s')"},
        QuoteCase{"Empty", "", "''"},
        QuoteCase{"Injection", "x';ls;'", R"('x'\'';ls;'\''')"},
        // \x95\x5c is a character whose second byte is a backslash.
        QuoteCase{"SecondByteBackslash", "\x95\x5c", "'\x95\x5c'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopCommandsTest, QuotedPiecesOfOtherKinds) {
    // The counter is digits: quoting leaves it bare. A field the form does
    // not have is the empty value, quoted ''. A trimmed template is quoted
    // without its trailing blanks.
    form().settings.run_counter = 12;
    EXPECT_EQ(built({quoted(counter()), lit(" "), quoted(ref(9)), lit(" "), quoted(ref(3)), lit(" "),
                     quoted(ref(4))}),
              "12 '' AB-1 'AB-1    '");
}

Piece styled(Piece p, char how) {
    p.text = std::string(1, how);
    return p;
}

// An argument or variable fixed when the script was read.
Piece value_piece(char how, const std::string& reference, const std::string& text) {
    return {PIECE_VALUE, std::string(1, how) + reference + PIECE_VALUE_MARK + text};
}

// Values are quoted for the shell that reads the written lines; run mode
// quotes for /bin/sh whatever that shell is.
TEST_F(LoopCommandsTest, QuotingFollowsTheShellOfTheLines) {
    std::strcpy(field(1)->value, "a\\'b");
    const std::vector<Piece> line = {quoted(ref(1)), lit(" "), value_piece(PIECE_QUOTED, "%'1", "=ls")};
    EXPECT_EQ(built(line), R"('a\'\''b' '=ls')");
    form().settings.shell = ShellKind::fish;
    EXPECT_EQ(built(line), R"('a\\\'b' '=ls')");
    form().settings.command_output_mode = 0;
    EXPECT_EQ(built(line), R"('a\'\''b' '=ls')");
}

// >@N: the value's words as the shell would split them, each quoted.
TEST_F(LoopCommandsTest, SplitReferencesQuoteEachWord) {
    struct Case {
        const char* value;
        const char* built;
    };
    const Case cases[] = {
        {"a 'b c'", "<a 'b c'>"},
        {" $(x) ", "<'$(x)'>"},
        {"", "<>"},
        {"\"it's\" ;", R"(<'it'\''s' ';'>)"},
    };
    for (const Case& c : cases) {
        std::strcpy(field(1)->value, c.value);
        EXPECT_EQ(built({lit("<"), styled(ref(1), PIECE_SPLIT), lit(">")}), c.built) << c.value;
    }
    EXPECT_EQ(built({lit("<"), value_piece(PIECE_SPLIT, "%@0", "x \"y z\""), lit(">")}), "<x 'y z'>");
}

// A quote left open in a value to be split refuses the run: nothing is
// sent and the form says which line and which reference.
TEST_F(LoopCommandsTest, AnOpenQuoteInWordsRefusesTheRun) {
    add_output({lit("echo first")});
    add_output({lit("tar "), styled(ref(1), PIECE_SPLIT)});
    std::strcpy(field(1)->value, "a 'b");
    Captured c = run_all();
    EXPECT_EQ(c.out, "");
    EXPECT_STREQ(command_refusal(), "command line 2: a quote is not closed in >@1");
    reset_commands();
    form().output_entries.next = nullptr;
    add_output({value_piece(PIECE_SPLIT, "%@HOME%", "\"x")});
    EXPECT_EQ(run_all().out, "");
    EXPECT_STREQ(command_refusal(), "command line 1: a quote is not closed in %@HOME%");
}

// Under option q a selection's choice, written by the script's author,
// goes in as written; typed values, in free typing too, are quoted.
TEST_F(LoopCommandsTest, OptionQLeavesChoicesAsWritten) {
    Field* s = field(2);
    ring_clear(s->strings);
    make_select(2, {{"Any", ""}, {"Files", "-type f"}}, 1, KIND_SELECT | FLAG_FREE_TEXT);
    reset_fields(form(), false);
    std::strcpy(field(1)->value, "a b");
    const std::vector<Piece> line = {styled(ref(1), PIECE_QUOTED_BY_OPTION), lit("|"),
                                     styled(ref(2), PIECE_QUOTED_BY_OPTION), lit("|"), quoted(ref(2))};
    EXPECT_EQ(built(line), "'a b'|-type f|'-type f'");
    s->choices.current = 0;
    EXPECT_EQ(built(line), "'a b'||''");
    s->flags |= FLAG_TYPING;
    std::strcpy(s->value, "x y");
    EXPECT_EQ(built(line), "'a b'|'x y'|'x y'");
}

// From the prompt: a value that is one of the typed words goes back as it
// was typed; the line's front and tail go around the lines built.
TEST_F(LoopCommandsTest, PromptLineWordsAndTheLineAroundTheCommand) {
    std::vector<std::string> typed = {"'my file'", "*.txt"};
    std::vector<char*> words = {typed[0].data(), typed[1].data()};
    set_program_arguments(2, words.data());
    set_arguments_typed(true);
    form().settings.prompt_line = true;
    form().settings.prompt_front = "sudo ";
    form().settings.prompt_tail = " > log";
    std::strcpy(field(1)->value, "*.txt");
    add_output({lit("tar "), quoted(ref(1))}, true);
    add_output({lit(" x")});
    add_output({lit("echo "), quoted(ref(1))});
    EXPECT_EQ(run_all().out, "sudo tar *.txt x\necho *.txt > log\n");
    std::strcpy(field(1)->value, "*.tx");
    EXPECT_EQ(run_all().out, "sudo tar '*.tx' x\necho '*.tx' > log\n");
}

// No length limit: literal text of any length and the values after it are
// all there, in both modes.
TEST_F(LoopCommandsTest, LongLinesAreBuiltWhole) {
    const std::string literal(10000, 'l');
    EXPECT_EQ(built({lit(literal), ref(1), lit(literal), counter()}), literal + "abc" + literal + "1");
    form().settings.command_output_mode = 0;
    form().output_entries.next = nullptr;
    add_output({lit(": " + literal), ref(1)});
    Captured c = run_all();
    EXPECT_FALSE(c.exited);
    EXPECT_EQ(c.err, "% : " + literal + "abc\n");
}

// A run that has a line the system would not start is refused whole:
// nothing echoed, nothing run, the reason kept for the form's message line.
TEST_F(LoopCommandsTest, RunModeLineOverTheSystemLimitRefusesTheRun) {
    form().settings.command_output_mode = 0;
    const std::string path = temp_file("");
    std::size_t limit = shell_command_limit();
    ASSERT_GT(limit, 4096u);
    add_output({lit("printf x >> "), lit(path)});
    // Field 1 holds "abc": the second line is one byte over the limit.
    const std::string prefix = ": ";
    add_output({lit(prefix + std::string(limit - prefix.size() - 2, 'v')), ref(1)});
    Captured c = run_all();
    EXPECT_FALSE(c.exited);
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(read_file(path), "");
    EXPECT_EQ(std::string(command_refusal()),
              "command line 2 is too long: " + std::to_string(limit + 1) + " bytes");
    // One byte less fits, and the run that goes out forgets the reason.
    std::strcpy(field(1)->value, "ab");
    message_stream().capture_begin();
    EXPECT_TRUE(run_commands(form()));
    message_stream().capture_take();
    EXPECT_EQ(read_file(path), "x");
    EXPECT_STREQ(command_refusal(), "");
    std::remove(path.c_str());
}

// In write mode the bounded heap is the only limit: a line it cannot hold
// refuses the run, and nothing of the lines before it is written.
TEST_F(LoopCommandsTest, WriteModeLineThatDoesNotFitInMemoryRefusesTheRun) {
    add_output({lit("first")});
    add_output({lit(std::string(200, 'x')), ref(1)});
    heap_set_limit(heap_in_use() + 64);
    Captured c = run_all();
    heap_set_limit(64 * 1024 * 1024);
    EXPECT_FALSE(c.exited);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(std::string(command_refusal()), "command line 2 does not fit in memory: 203 bytes");
    c = run_all();
    EXPECT_EQ(c.out, "first\n" + std::string(200, 'x') + "abc\n");
}

TEST(LoopHasText, BlanksAndTabsOnly) {
    EXPECT_FALSE(has_text(""));
    EXPECT_FALSE(has_text(" \t  "));
    EXPECT_TRUE(has_text(" \tx"));
    EXPECT_TRUE(has_text("\n"));
    EXPECT_TRUE(has_text("\x81\x40"));  // a double-byte blank is text
}

TEST_F(LoopCommandsTest, RunModeEchoesAndRunsEachEntry) {
    form().settings.command_output_mode = 0;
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
    form().settings.command_output_mode = 0;
    add_output({lit(" \t ")});
    Captured c = run_all();
    EXPECT_FALSE(c.exited);
    EXPECT_EQ(c.err, "%  \t \n");
}

// A command's own failure is its business: its status or signal follows
// its echo and the next command still runs.
TEST_F(LoopCommandsTest, RunModeCommandFailuresAreReportedAndTheRunGoesOn) {
    form().settings.command_output_mode = 0;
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
    form().settings.command_output_mode = 0;
    add_output({lit("true")});
    add_output({lit("echo never")});
    Captured c = run_all();
    EXPECT_TRUE(c.exited);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.err, "% true\nzarvel error: can't execute `" + missing + "': No such file or directory\n");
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
    form().settings.has_output_file = true;
    form().settings.output_file = path;
    form().settings.output_append = GetParam();
    open_output_file(form().settings);
    add_output({lit("run "), counter()});
    run_all();
    EXPECT_EQ(read_file(path), std::string(GetParam() ? "old\n" : "") + "run 1\n");
    form().settings.run_counter = 2;
    run_all();
    EXPECT_EQ(read_file(path), std::string(GetParam() ? "old\n" : "") + "run 1\nrun 2\n");
    reset_commands();
    std::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Modes, LoopOutputFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Append" : "Empty"; });

TEST_F(LoopCommandsTest, OutputFileThatCannotOpenEnds) {
    form().settings.has_output_file = true;
    form().settings.output_file = "/nonexistent-dir/out.txt";
    message_stream().capture_begin();
    try {
        open_output_file(form().settings);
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
    form().settings.has_output_file = true;
    form().settings.output_file = path;
    open_output_file(form().settings);
    add_output({lit("x")});
    // The directory goes away while the form is shown.
    std::remove(path.c_str());
    rmdir(dir);
    Captured c = run_all();
    EXPECT_TRUE(c.exited);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.err, "zarvel error: can't open `" + path + "': No such file or directory\n");
}

// The lines the next run would send, as the preview shows them: joined as
// they are written in write mode, one per command in run mode, quoted as
// built, a line the run would refuse as its reason (which is not kept as
// the run's).
TEST_F(LoopCommandsTest, NextRunLinesAreTheLinesTheRunWouldSend) {
    add_output({lit("echo "), quoted(ref(1)), lit(" ")}, true);
    add_output({lit("run "), counter()});
    add_output({lit("ls")});
    form().settings.run_counter = 4;
    std::strcpy(field(1)->value, "a b");
    auto texts = [] {
        std::vector<std::string> t;
        for (const BuiltLine& line : next_run_lines(form())) t.push_back((line.refused ? "refused: " : "") + line.text);
        return t;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"echo 'a b' run 4", "ls"}));
    form().settings.command_output_mode = 0;
    EXPECT_EQ(texts(), (std::vector<std::string>{"echo 'a b' ", "run 4", "ls"}));

    std::size_t limit = shell_command_limit();
    add_output({lit(std::string(limit + 1, 'v'))});
    std::vector<std::string> refused = texts();
    ASSERT_EQ(refused.size(), 4u);
    EXPECT_EQ(refused[3], "refused: command line 4 is too long: " + std::to_string(limit + 1) + " bytes");
    EXPECT_STREQ(command_refusal(), "");
    form().settings.command_output_mode = 1;  // write mode has no such limit
    std::vector<BuiltLine> written = next_run_lines(form());
    ASSERT_EQ(written.size(), 3u);
    EXPECT_FALSE(written[2].refused);
    EXPECT_EQ(written[2].text.size(), limit + 1);
}

namespace {

// A text field, a flag (a selection whose first choice is empty) and a
// second text field, for the output lines with optional groups.
class OptionalGroupTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        place_fields({{1, 8, 1, 1}, {2, 8, 10, 1}, {3, 8, 20, 1}});
        make_text(1, "");
        make_select(2, {{"off", ""}, {"on", "-v"}});
        make_text(3, "");
        reset_fields(form(), false);
    }
    // The command the output line builds with field 1, the choice of field 2
    // and field 3 as given.
    std::string build(const char* line, const char* one, int choice, const char* three) {
        form().output_entries.next = nullptr;
        char scratch[256];
        read_output_line(form(), scratch, line);
        std::strcpy(field(1)->value, one);
        field(2)->choices.current = static_cast<int16_t>(choice);
        std::strcpy(field(3)->value, three);
        return built_entry(form().output_entries.next);
    }
    static std::string built_entry(const LineNode* entry) {
        const LineNode* first = entry->pieces->next;
        std::string buffer(command_length(form(), first) + 1, 'Z');
        build_command(form(), buffer.data(), first);
        buffer.pop_back();
        return buffer;
    }
};

}  // namespace

// A group goes out, with the one blank before it, when every field it refers
// to is empty; any value, the run counter or no field at all keeps it.
TEST_F(OptionalGroupTest, GroupsLeftOutWhenTheirFieldsAreEmpty) {
    struct Case {
        const char* line;
        const char* one;
        int choice;
        const char* three;
        const char* command;
    };
    const Case cases[] = {
        {"ls >[-C >'1>] >[--sort=>'3>]", "", 0, "", "ls"},
        {"ls >[-C >'1>] >[--sort=>'3>]", "/tmp", 0, "", "ls -C /tmp"},
        {"ls >[-C >'1>] >[--sort=>'3>]", "", 0, "x y", "ls --sort='x y'"},
        {"ls >[-C >'1>] >[--sort=>'3>] .", "a", 0, "b", "ls -C a --sort=b ."},
        {"ls >[-C >'1>] >[--sort=>'3>] .", "", 0, "", "ls ."},
        // A selection whose value is empty counts as empty.
        {"ls >[>2>] x", "", 0, "", "ls x"},
        {"ls >[>2>] x", "", 1, "", "ls -v x"},
        // Several fields: one value is enough.
        {"cp >[-S >1>3>]", "", 0, "~", "cp -S ~"},
        // A group within a group: the outer one is kept by the inner's field.
        {"x >[-a >'1 >[-b >3>]>]", "", 0, "q", "x -a '' -b q"},
        {"x >[-a >'1 >[-b >3>]>]", "p", 0, "", "x -a p"},
        // No field, or the run counter: kept, the marks giving nothing.
        {"a >[lit>] b", "", 0, "", "a lit b"},
        {"a >[n>0>]", "", 0, "", "a n1"},
        // Only the one blank or tab right before the group goes with it.
        {"a\t>[>1>]", "", 0, "", "a"},
        {"a  >[>1>]", "", 0, "", "a "},
        {">[>1>]b", "", 0, "", "b"},
    };
    form().settings.run_counter = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(build(c.line, c.one, c.choice, c.three), c.command);
    }
}

// The preview and the run build the same line.
TEST_F(OptionalGroupTest, RunWritesWhatTheGroupsLeave) {
    char scratch[256];
    read_output_line(form(), scratch, "tar >[-C >'1>] -x >[>2>]");
    std::strcpy(field(1)->value, "d");
    EXPECT_EQ(run_all().out, "tar -C d -x\n");
    ASSERT_EQ(next_run_lines(form()).size(), 1u);
    EXPECT_EQ(next_run_lines(form())[0].text, "tar -C d -x");
}
