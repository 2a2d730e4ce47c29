// Scripts read by the real program with -D: every error of reading and
// linking with its file, line and context; the script search; includes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;

// Context texts in the language of the report: the Japanese ones are
// Shift-JIS, the English ones ASCII.
bool japanese() { return e2e::messages_in_japanese(); }
// The leading space belongs to the context, because report() puts this text straight after the
// message. The Japanese words are spelled as byte escapes, so what is compared doesn't depend on
// the encoding of this source file.
std::string field_ctx(int n) {  // " (第 %d 欄)"
    return japanese() ? " (\x91\xe6 " + std::to_string(n) + " \x97\x93)" : " (field " + std::to_string(n) + ")";
}
// Takes a string rather than a char because the reported character may hold two bytes, as in
// char_ctx("\x82\xa0"). The quoting is the same in both languages.
std::string char_ctx(const std::string& c) { return " (`" + c + "')"; }
// Chosen once, when this constant is initialised, whereas the functions around it ask for the
// language on each call.
const std::string NEST_CTX = japanese() ? " ( 7 \x89\xf1\x82\xdc\x82\xc5)"  // " ( 7 回まで)"
                                        : " (up to 7 times)";
// The first piece must be a std::string: adding a char to a bare literal would move the pointer
// instead of joining text.
std::string option_ctx(char letter) {  // " (-%c ｵﾌﾟｼｮﾝ)"
    return japanese() ? std::string(" (-") + letter + " \xb5\xcc\xdf\xbc\xae\xdd)"
                      : std::string(" (option -") + letter + ")";
}
// An error of linking names the definition's line in English; the
// Japanese report names the end of the script.
int link_line(int definition, int end) { return japanese() ? end : definition; }

const std::string FORM = "format\n >1>>>>\n.\n";  // places field 1

// One failing script and the exact report it must give. The members with defaults come last, so a
// plain row stops after the line number; a row that needs a later member has to fill in those
// before it, as FileNameTooLong does with "", {} and "form.zvl" to reach env.
struct ErrorCase {
    const char* name;
    std::string script;  // form.zvl
    int number;
    // Counted within the file named by source, which need not be form.zvl.
    int line;
    // The exact text after the message, with its leading space; empty means that nothing may stand
    // between the message and the line end.
    std::string context = "";
    std::vector<std::pair<std::string, std::string>> files = {};  // more files in the directory
    // The file the report must name. It differs from the default when the fault lies in a string
    // file or an included file.
    std::string source = "form.zvl";
    // Added to the run's environment. Unless ZARVELPATH is among them, run_script supplies it.
    std::vector<std::pair<std::string, std::string>> env = {};
};

// Runs the program inside the test's directory. env is taken by value because a default entry may
// be added to it before the run.
RunResult run_script(const TempDir& dir, const std::vector<std::string>& args,
                     std::vector<std::pair<std::string, std::string>> env = {}) {
    RunOptions o;
    o.args = args;
    o.cwd = dir.path();
    bool path_given = false;
    // Or-ing keeps the flag set once the name has been seen, whatever entries follow.
    for (const auto& e : env) path_given |= e.first == "ZARVELPATH";
    // A value given by the caller stands; the search tests rely on this to set their own path.
    // Without one the path is the test's directory, which is why the searched lists in the
    // can't-open messages read "., " and then that directory.
    if (!path_given) env.emplace_back("ZARVELPATH", dir.path());
    o.env = env;
    return e2e::run(o);
}

// Builds the full report, line end included, so callers can compare standard error as a whole and
// catch extra output too. The message text is looked up by number: report("n7.zvl", 3, 67) gives
// "Error n7.zvl 3: ", then message 67 and a newline. Two numbers with the same text could not be
// told apart here.
std::string report(const std::string& source, int line, int number, const std::string& ctx = "") {
    return "Error " + source + " " + std::to_string(line) + ": " + e2e::shipped_message(number) +
           ctx + "\n";
}

// Splits "Error <source> <line>: <message>\n"; false when the text has
// another shape.
bool split_report(const std::string& text, const std::string& source, int& line,
                  std::string& message) {
    // Used where the line number can't be known beforehand. line and message are set only when the
    // whole shape matches, so callers must check the result before reading them.
    std::string head = "Error " + source + " ";
    if (text.compare(0, head.size(), head) != 0 || text.empty() || text.back() != '\n')
        return false;
    // digits remembers where the number starts while i moves to its end.
    std::size_t i = head.size(), digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // i equal to digits means that no digit was found. Asking for ": " here also means that text
    // follows the number, at least the final newline checked above, so the length worked out below
    // can't fall under zero.
    if (i == digits || text.compare(i, 2, ": ") != 0) return false;
    line = std::stoi(text.substr(digits, i - digits));
    // The 3 taken off stands for the two bytes of ": " and the final newline. For "Error big.txt
    // 12: abc\n", 22 bytes long, i is 16, so the message is the 22 - 16 - 3 = 3 bytes from
    // position 18: "abc".
    message = text.substr(i + 2, text.size() - i - 3);
    return true;
}

// Empty on purpose: it gives the table below its parameter type and its suite name. Each kind of
// case needs a fixture of its own, since a fixture has one parameter type.
class E2eScriptError : public ::testing::TestWithParam<ErrorCase> {};

// Compares the whole of standard error, so a second message or a missing context fails as well.
// Standard output must stay empty, and the terminal mode must be as it was before the run.
TEST_P(E2eScriptError, IsReportedWithFileLineAndContext) {
    const ErrorCase& c = GetParam();
    TempDir dir;
    dir.write("form.zvl", c.script);
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    RunResult r = run_script(dir, {"-D", "form"}, c.env);
    EXPECT_FALSE(r.timed_out);
    // A valid script under -D ends with status 1 too, so this doesn't prove that an error was
    // found; the comparison of the report does.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, report(c.source, c.line, c.number, c.context));
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.mode_restored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, E2eScriptError,
    ::testing::Values(
        // Checks after reading: they name the last line of the script.
        ErrorCase{"NoFormatLine", "# nothing on screen\n-l\n", 1, 2},
        ErrorCase{"OnlyAnOutputBlock", "output\necho\n.\n\n", 1, 4},
        ErrorCase{"OnlyTheRunCounterPlaced", "format\n run >0>\n.\n", 2, 3},
        ErrorCase{"EscapedMarkPlacesNoField", "format\n\\>3\n.\n", 2, 3},
        // The marks of option lines.
        ErrorCase{"FieldMarkUnprintable", "format\n>1\n.\n-c\x7f\n", 11, 4},
        ErrorCase{"NarrowingMarkUnprintable", "-b\x01\n", 12, 1},
        ErrorCase{"ParameterMarkUnprintable", "# c\n-p\xff\n", 13, 2},
        ErrorCase{"TabWidthWithoutNumber", "-l -t x\n", 14, 1},
        ErrorCase{"TabWidthLetterDirectly", "-tx\n", 14, 1},
        ErrorCase{"HistoryLimitWithoutNumber", "-m x\n", 15, 1},
        ErrorCase{"RunCounterAtLineEnd", "-r\n", 16, 1},
        ErrorCase{"ScreenLinesWithoutNumber", "-L x\n", 17, 1},
        ErrorCase{"UnknownTerminalType", "-T vt100\n", 18, 1},
        ErrorCase{"IncludeWithoutName", "-I\n", 35, 1},
        ErrorCase{"OptionalIncludeWithoutName", "-I?  \n", 35, 1},
        ErrorCase{"StringFileWithoutName", ">1\n-S\n", 35, 2},
        ErrorCase{"FieldMarkMissing", "-c \n", 36, 1},
        ErrorCase{"NarrowingMarkMissing", "-l -b\n", 37, 1},
        ErrorCase{"ParameterMarkMissing", "-p\t\n", 38, 1},
        ErrorCase{"MinusAlone", "-\n", 39, 1},
        ErrorCase{"MinusThenBlank", "- l\n", 39, 1},
        ErrorCase{"MinusThenHash", "-#x\n", 40, 1},
        ErrorCase{"FieldMarkHash", "-c #\n", 41, 1},
        ErrorCase{"FieldMarkQuote", "-c \"\n", 41, 1},
        ErrorCase{"FieldMarkDigit", "-c 7\n", 42, 1},
        ErrorCase{"FieldMarkBracket", "-c[\n", 42, 1},
        ErrorCase{"NarrowingMarkQuote", "-b '\n", 43, 1},
        ErrorCase{"NarrowingMarkBracket", "-b [\n", 44, 1},
        ErrorCase{"ParameterMarkBackslash", "-p \\\n", 45, 1},
        ErrorCase{"FieldMarkIsNarrowingMark", "-c <\n", 46, 1},
        ErrorCase{"FieldMarkIsParameterMark", "-c %\n", 46, 1},
        ErrorCase{"NarrowingMarkIsFieldMark", "-c !\n-b !\n", 47, 2},
        ErrorCase{"ParameterMarkIsFieldMark", "-p >\n", 48, 1},
        ErrorCase{"ParameterMarkSecondByte", "-l -p a\n", 49, 1},
        // The option-line syntax.
        ErrorCase{"JunkAfterBlanks", "-l x\n", 51, 1, char_ctx("x")},
        ErrorCase{"JunkAfterBareH", "-h x\n", 51, 1, char_ctx("x")},
        ErrorCase{"UnknownLetter", "-lz\n", 52, 1, char_ctx("z")},
        ErrorCase{"LetterAfterH", "-hx\n", 52, 1, char_ctx("x")},
        ErrorCase{"LetterAfterNumber", "-t8x\n", 52, 1, char_ctx("x")},
        ErrorCase{"OutputFileWithoutName", "-f\n", 53, 1, option_ctx('f')},
        ErrorCase{"AppendFileWithoutName", "-f+ \n", 53, 1, option_ctx('f')},
        ErrorCase{"HistoryFileWithoutName", "-l -H\n", 53, 1, option_ctx('H')},
        ErrorCase{"SearchModeAboveFour", "-s 5\n", 54, 1},
        ErrorCase{"SearchModeMissing", "-s\n", 54, 1},
        ErrorCase{"DedupWithoutSign", "-u x\n", 58, 1},
        ErrorCase{"DedupAtLineEnd", "-u\n", 58, 1},
        // Per-field options, found when the form is linked.
        ErrorCase{"NoHistoryForMissingField", FORM + "-h 7\n", 56, 4, field_ctx(7)},
        ErrorCase{"NoHistoryOptionNamesItsLine", FORM + "-h 7\n# end\n", 56, link_line(4, 5), field_ctx(7)},
        ErrorCase{"NoHistoryForNumberField", "format\n>1 >2\n.\n>2n\n-h 2\n", 56, 5, field_ctx(2)},
        ErrorCase{"LimitForSelectionField", "format\n>1 >8\n.\n>8s 'A' '1' 'B' '2'\n-m 8 2\n",
                  57, 5, field_ctx(8)},
        // Numbers and words.
        ErrorCase{"OptionNumberTooBig", "-t 32768\n", 61, 1},
        ErrorCase{"FieldNumberTooBig", ">40000\n", 61, 1},
        ErrorCase{"PlacedNumberTooBig", "format\n>99999\n.\n", 61, 2},
        ErrorCase{"FormatMarkWithoutNumber", "format\n>x\n.\n", 62, 2},
        ErrorCase{"OutputMarkWithoutNumber", FORM + "output\necho >a\n.\n", 62, 5},
        ErrorCase{"DefinitionMarkWithoutNumber", ">x1\n", 62, 1},
        ErrorCase{"OutputReferenceUnclosed", FORM + "output\necho %HOME\n.\n", 63, 5},
        ErrorCase{"OutputReferenceWithBlank", FORM + "output\necho %HO ME%\n.\n", 63, 5},
        ErrorCase{"FileNameReferenceUnclosed", "-I %HOME\n", 63, 1},
        // Script lines hold 255 bytes, so only inserted text makes a word this long.
        ErrorCase{"FileNameTooLong", "-I w%LONG_E2E%\n", 64, 1, "", {}, "form.zvl",
                  {{"LONG_E2E", std::string(254, 'w')}}},
        ErrorCase{"VariableNameTooLong", FORM + "output\n%" + std::string(126, 'V') + "%\n.\n",
                  64, 5},
        // Format lines.
        ErrorCase{"EscapeWithoutLetter", "format\n\\e[7\n.\n", 65, 2},
        ErrorCase{"RawEscapeWithoutLetter", "format\n>1 \x1b[1;\n.\n", 65, 2},
        ErrorCase{"NarrowedBelowOne", "format\n>3<<\n.\n", 66, 2},
        ErrorCase{"FieldPlacedTwice", "format\n>1 >1\n.\n", 101, 2, field_ctx(1)},
        ErrorCase{"FieldPlacedOnTwoRows", "format\n>12\n.\nformat\n\n>12\n.\n", 101, 6,
                  field_ctx(12)},
        ErrorCase{"OctalEscapeAbove255", FORM + "output\necho \\400\n.\n", 102, 5, " (\\400)"},
        // Field definition lines.
        ErrorCase{"TextDefaultWithoutQuote", FORM + ">1 x\n", 67, 4},
        ErrorCase{"UnderscoreAfterNoLetter", ">1_\n", 67, 1},
        ErrorCase{"StringUnterminated", ">1 'abc\n", 68, 1},
        ErrorCase{"StringEndsInBackslash", ">1 'abc\\\n", 68, 1},
        ErrorCase{"NumberDefaultFollowed", ">5n 100 x\n", 69, 1, char_ctx("x")},
        ErrorCase{"DoubleByteInSet", ">5n [^\x82\xa0]\n", 70, 1, char_ctx("\x82\xa0")},  // あ
        ErrorCase{"UnprintableInSet", ">5n [^a\x01]\n", 71, 1, " (0x01)"},
        ErrorCase{"IgnoreSetWithoutCaret", ">5n [abc]\n", 72, 1},
        ErrorCase{"IgnoreSetUnterminated", ">5n [^abc\n", 73, 1},
        ErrorCase{"TemplateSetUnterminated", ">6t [a-\n", 74, 1},
        ErrorCase{"DefaultNotInSet", ">6t >>> 'a'\n", 75, 1, char_ctx("a")},
        ErrorCase{"DefaultBeyondTemplate", ">6t >> '12a'\n", 76, 1, char_ctx("a")},
        ErrorCase{"TemplateDefaultFollowed", ">6t >> '12' x\n", 77, 1, char_ctx("x")},
        ErrorCase{"UnknownKindLetter", ">3q\n", 78, 1, char_ctx("q")},
        ErrorCase{"UpperThenLower", ">3tul\n", 78, 1, char_ctx("l")},
        ErrorCase{"SelectThenFree", ">3sx\n", 78, 1, char_ctx("x")},
        ErrorCase{"NumberTwice", ">3nn\n", 78, 1, char_ctx("n")},
        ErrorCase{"FieldNumberZero", ">0\n", 79, 1},
        ErrorCase{"TextAfterSelection", ">3s 'A' '1' 'B' '2'\n>3 'x'\n", 80, 2, field_ctx(3)},
        ErrorCase{"TextAfterText", ">3 'a'\n>3 'b'\n", 80, 2, field_ctx(3)},
        ErrorCase{"NumberAfterHistory", ">3h 'x'\n\n>3n\n", 80, 3, field_ctx(3)},
        ErrorCase{"HistoryAfterSelection", ">3s 'A' '1' 'B' '2'\n>3h 'x'\n", 81, 2, field_ctx(3)},
        ErrorCase{"DefaultChoiceZero", ">4s 0\n", 82, 1, field_ctx(4)},
        ErrorCase{"HomeZero", ">3 0 'a'\n", 82, 1, field_ctx(3)},
        ErrorCase{"StringLineFirst", "# strings need a field\n'abc'\n", 83, 2},
        ErrorCase{"StringLineForNumber", ">5n\n'abc'\n", 84, 2, field_ctx(5)},
        ErrorCase{"StringLineForTemplate", ">6t >>\n\t\"x\"\n", 84, 2, field_ctx(6)},
        ErrorCase{"StringFileForNumber", ">5n\n-S words.txt\n", 84, 3, field_ctx(5),
                  {{"words.txt", "\n\n two\n"}}, "words.txt"},
        ErrorCase{"TemplateBadSecondByte", ">6t >\x81\x7f\n", 85, 1, " (817F)"},
        ErrorCase{"TemplateUnprintable", ">6t >\x01\n", 86, 1, " (01)"},
        ErrorCase{"TemplateTwoHomes", ">6t 1 2\n", 87, 1, field_ctx(6)},
        ErrorCase{"TemplateTwoSets", ">6t [a] [b]\n", 88, 1, field_ctx(6)},
        ErrorCase{"TemplateTwoTemplates", ">6t >> >>\n", 89, 1, field_ctx(6)},
        ErrorCase{"StringFileBeforeAnyField", "-S words.txt\n", 91, 1, "",
                  {{"words.txt", "one\n"}}},
        // Blocks and lines.
        ErrorCase{"EndInsideFormat", "format\n>1\n", 106, 2},
        ErrorCase{"EndRightAfterFormatKeyword", "# x\nFORMAT\n", 106, 2},
        ErrorCase{"EndInsideOutput", FORM + "output\necho\n", 107, 5},
        ErrorCase{"UnknownWord", "fmt\n", 108, 1},
        ErrorCase{"UnknownAfterBlankLines", "# c\n\n   foo bar\n", 108, 3},
        ErrorCase{"DotOutsideBlock", FORM + ".\n", 108, 4},
        ErrorCase{"DotLineEndsBlockWhateverFollows", "format\n>1\n.more text\nfmt\n", 108, 4},
        // A line over 255 bytes is refused, not read as two lines; a comment
        // is one line whatever its length.
        ErrorCase{"LongLineIsRefused", "-l #" + std::string(254, 'x') + std::string(45, 'y') + "\n",
                  109, 1},
        ErrorCase{"LongCommentIsOneLine", "#" + std::string(254, 'x') + std::string(45, 'y') + "\nfmt\n",
                  108, 2},
        // Linking.
        ErrorCase{"DefinedButNotPlaced", FORM + ">9 'x'\n", 201, 4, field_ctx(9)},
        ErrorCase{"FirstDefinedIsReported", FORM + ">9\n>8\n", 201, link_line(4, 5), field_ctx(9)},
        ErrorCase{"EmptyLabel", "format\n>4\n.\n>4s '' 'x' 'B' 'y'\n", 202, 4, field_ctx(4)},
        ErrorCase{"OneChoice", "format\n>4\n.\n>4s 'A' '1'\n", 203, 4, field_ctx(4)},
        ErrorCase{"LinkErrorNamesTheDefinition", FORM + ">9\n\n\n", 201, link_line(4, 6), field_ctx(9)},
        ErrorCase{"LinkErrorAfterTrailingInclude", FORM + ">9\n-I sub\n", 201, link_line(4, 5), field_ctx(9),
                  {{"sub.zvl", "#\n#\n#\n#\n#\n#\n#\n"}}},
        ErrorCase{"LinkErrorInIncludeNamesThatFile", FORM + "-I sub\n# more\n", 201, link_line(2, 5),
                  field_ctx(9), {{"sub.zvl", "#\n>9\n"}}, japanese() ? "form.zvl" : "sub.zvl"},
        // Lines that end in CR LF read as lines that end in LF.
        ErrorCase{"DosLineEnds", "format\r\n>1\r\n.\r\n>9 'x'\r\n", 201, 4, field_ctx(9)}),
    [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------- valid scripts

struct ValidCase {
    // Becomes part of the test's name, under the same limits as in the error table.
    const char* name;
    std::string script;
    // Included scripts and string files, written beside form.zvl before the run.
    std::vector<std::pair<std::string, std::string>> files = {};
};

// Separate from the error fixture because its parameter is a ValidCase.
class E2eValidScript : public ::testing::TestWithParam<ValidCase> {};

// With -D a script that reads without error ends in the debug report instead of the form, still
// with status 1 and on standard error. Recognising the report is therefore what separates success
// from a script error here. Its contents are not compared, only its kind.
TEST_P(E2eValidScript, ReadsToTheDebugReport) {
    const ValidCase& c = GetParam();
    TempDir dir;
    dir.write("form.zvl", c.script);
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    RunResult r = run_script(dir, {"-D", "form"});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(e2e::is_debug_report(r.err)) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.mode_restored);
}

// Needs company in the directory: both of its users write settings.zvl, which is included without
// the question mark, and names.txt for -S. hist.zvl is left out by both, and its include is marked
// optional. The leak test also depends on the word "literal" in the last row of the format block
// and on the output block starting with "echo %1", so changes here reach further than the table
// below.
const std::string EVERY_KIND =
    "# every kind of field\n"
    "-I? hist.zvl\n"
    "-I settings\n"
    "format\n"
    " Copy \\e[7m>1>>>>>>>>>>>>>>>>>>\\e[m\n"
    " Mode  >2>>>>>>  Count >3>>  Date >4>>>>>>>>   run >0>\n"
    "\tTab\there \\>literal\n"
    ".\n"
    ">1 'a.txt' 'b.txt' 'c.txt'\n"
    "\"d.txt\", 'e.txt'\n"
    "-S names.txt\n"
    ">2s 1 'copy' '-c' 'move' '-m'\n"
    "'link' '-l'\n"
    ">3n [^,] 10\n"
    ">4t [0-9] >>>>->>->> '2024-01-02'\n"
    "output\n"
    "echo %1 >1 >2 >3 >4 >0\\\n"
    "printf '\\101\\x41\\q %%%HOME%\\n'\n"
    ".\n"
    "-H hist.zvl -m 1 10 -h 1\n";

// Many rows are the accepted neighbours of rows in the error table. 32767 passes where 32768 gives
// error 61; a dot after a blank is a line of the block, while one in the first column ends it; a
// second text definition may follow a read-only or a history one, though two plain ones give error
// 80. When a limit or rule changes, both tables need to change together.
INSTANTIATE_TEST_SUITE_P(
    Table, E2eValidScript,
    ::testing::Values(
        ValidCase{"EveryKind", EVERY_KIND,
                  {{"settings.zvl", "-t 8 -s 1 -u+\n"}, {"names.txt", "x1\n\tx2\n\n\x01x3\n"}}},
        ValidCase{"ShortKeyword", "f\n>1\n.\n"},
        ValidCase{"KeywordPrefixesAndTails", "Form anything\n>1\n.\nout\n.\nformatted\n>2\n.\nfo:\n.\n"},
        ValidCase{"BlankDotIsABlockLine", "format\n>1\n .\n\t.\n.\n"},
        ValidCase{"BlockLinesAreNeverComments", "format\n# shown\n-shown\n>1\n\n.\n"},
        ValidCase{"LargestNumbers", "-t 32767 -m 32767\nformat\n>32767\n.\n"},
        ValidCase{"LastLabelGetsEmptyValue", "format\n>4\n.\n>4s 'A' '1' 'B'\n"},
        ValidCase{"ReadOnlyThenEditable", "format\n>3\n.\n>3d 'fixed'\n>3 'edit'\n"},
        ValidCase{"HistoryLineThenText", "format\n>3\n.\n>3h 'old'\n>3 'def' 'x'\n"},
        ValidCase{"OptionalIncludeMissing", "-I? nowhere\n" + FORM},
        ValidCase{"CommentsEverywhere", "-M # comment\n-l#x\n" + FORM + ">1 'a' # c\n"},
        ValidCase{"FieldMarkChangedBetweenBlocks",
                  "format\n>1\n.\n-c !\nformat\n!2 >3\n.\n!2 'x'\n"},
        ValidCase{"DefinitionOnlyByHistoryFile", "-I? hist.zvl\n" + FORM,
                  {{"hist.zvl", ">1h\t\"one\"\n\t\"two \\\"q\\\" \\\\\"\n\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------------- search

struct SearchCase {
    // Becomes part of the test's name, so it must be unique in this table.
    const char* name;
    // The script name as given on the command line, with or without directory and extension.
    std::string argument;
    std::vector<std::string> files;  // each holds a script that fails on its first line
    // "$T" stands for the test's directory, whose path isn't known until the test runs; the test
    // body replaces it here and in the two members below.
    std::string zarvelpath;          // "" : the directory itself
    // Must not be empty, since the test looks at its first character to choose between the two
    // kinds of result.
    std::string expected;            // the source name reported; "!" + name: can't open
    // Left empty, it means that no "searched:" line may appear, as for the absolute names that are
    // tried once.
    std::string searched = "";       // can't open: the directories listed as searched
};

// The can't-open message for a script; the directories searched follow it
// in a language other than Japanese.
std::string not_found(const std::string& name, const std::string& searched) {
    // For "form.zvl" and "., d1, d2" this gives the can't-open line and then "searched: ., d1,
    // d2". In Japanese the second line is left out, so there the list itself goes unchecked.
    std::string text = "zarvel error: can't open `" + name + "': No such file or directory\n";
    if (!searched.empty() && !japanese()) text += "searched: " + searched + "\n";
    return text;
}

// Separate again because of its parameter type, SearchCase.
class E2eScriptSearch : public ::testing::TestWithParam<SearchCase> {};

// Every file found holds the unknown line "fmt", so the report shows the
// path that was opened.
TEST_P(E2eScriptSearch, OpensTheNameTheRulesGive) {
    const SearchCase& c = GetParam();
    TempDir dir;
    for (const auto& f : c.files) dir.write(f, "fmt\n");
    // A copy, as the parameter is const. The loop that follows searches from the start after each
    // replacement, so it ends only because the directory's own path holds no "$T".
    std::string path = c.zarvelpath;
    std::size_t at;
    while ((at = path.find("$T")) != std::string::npos) path.replace(at, 2, dir.path());
    // An empty member means the default, not an empty path, so it is filled in here before being
    // passed on.
    if (path.empty()) path = dir.path();
    // Passing ZARVELPATH explicitly keeps run_script from adding its own.
    RunResult r = run_script(dir, {"-D", c.argument}, {{"ZARVELPATH", path}});
    std::string expected = c.expected;
    while ((at = expected.find("$T")) != std::string::npos) expected.replace(at, 2, dir.path());
    EXPECT_EQ(r.status, 1);
    std::string searched = c.searched;
    while ((at = searched.find("$T")) != std::string::npos) searched.replace(at, 2, dir.path());
    if (expected[0] == '!')
        EXPECT_EQ(r.err, not_found(expected.substr(1), searched));
    else
        EXPECT_EQ(r.err, report(expected, 1, 108));
}

// The two length rows stand on either side of the limit. 70 bytes of directory, a slash and the 8
// bytes of "form.zvl" make 79, which fits, so the search goes on to d2. With 76 bytes the name
// would need 85: the search stops, d2 is never tried and only "." is listed. The literals around
// "\x95\x5c" are split because a hex escape takes in as many hex digits as follow, and the "f" of
// "form" is one.
INSTANTIATE_TEST_SUITE_P(
    Table, E2eScriptSearch,
    ::testing::Values(
        SearchCase{"ExtensionAppended", "form", {"form.zvl", "form"}, "", "form.zvl"},
        SearchCase{"TrailingDotDropped", "form.", {"form.zvl", "form"}, "", "form"},
        SearchCase{"TrailingDotNotFound", "form.", {"form.zvl"}, "", "!form", "., $T"},
        SearchCase{"ExtensionKept", "form.txt", {"form.txt", "form.txt.zvl"}, "", "form.txt"},
        SearchCase{"DotInDirectoryOnly", "sub.d/form", {"sub.d/form.zvl"}, "", "sub.d/form.zvl"},
        SearchCase{"BackslashIsASeparator", "sub.d\\form", {"sub.d\\form.zvl"}, "",
                   "sub.d\\form.zvl"},
        // 0x5C as the second byte of a double-byte character is no separator.
        SearchCase{"SecondByteIsNoSeparator", "a.b\x95\x5c" "form", {"a.b\x95\x5c" "form"}, "",
                   "a.b\x95\x5c" "form"},
        SearchCase{"CurrentDirectoryFirst", "form", {"form.zvl", "d2/form.zvl"}, "d2",
                   "form.zvl"},
        SearchCase{"RelativeDirectories", "form", {"d2/form.zvl"}, "d1;d2", "d2/form.zvl"},
        SearchCase{"SeparatorRuns", "form", {"d2/form.zvl"}, " ,d1 ;, \td2/;;", "d2/form.zvl"},
        SearchCase{"AbsoluteDirectory", "form", {"d2/form.zvl"}, "$T/d1;$T/d2",
                   "$T/d2/form.zvl"},
        SearchCase{"DirectoryWithSeparatorKept", "form", {"d2/form.zvl"}, "$T/d2/",
                   "$T/d2/form.zvl"},
        SearchCase{"RelativeNameWithDirectory", "sub/form", {"d2/sub/form.zvl"}, "d1;d2",
                   "d2/sub/form.zvl"},
        // A directory too long for the name ends the search there.
        SearchCase{"TooLongStopsTheWalk", "form", {"d2/form.zvl"},
                   std::string(76, 'x') + ";d2", "!form.zvl", "."},
        SearchCase{"JustFitsIsTried", "form", {"d2/form.zvl"},
                   std::string(70, 'x') + ";d2", "d2/form.zvl"},
        // Absolute names are tried once, never along the path.
        SearchCase{"AbsoluteTriedOnce", "/zarvel-e2e-nowhere/form",
                   {"zarvel-e2e-nowhere/form.zvl"}, "$T", "!/zarvel-e2e-nowhere/form.zvl"},
        SearchCase{"DriveNameIsAbsolute", "A:form", {"d2/A:form.zvl"}, "d2", "!A:form.zvl"},
        SearchCase{"NotFoundAnywhere", "form", {"d1/other.zvl"}, "d1;d2", "!form.zvl", "., d1, d2"},
        // The empty directory is the current one, listed once; the others
        // are listed as written.
        SearchCase{"SearchedListedOnce", "form", {}, ";$T/d1/;d3", "!form.zvl", "., $T/d1/, d3"},
        // A colon separates as in PATH, beside the other separators.
        SearchCase{"ColonSeparates", "form", {"d2/form.zvl"}, "d1:d2", "d2/form.zvl"},
        SearchCase{"ColonAmongOthers", "form", {"d3/form.zvl"}, ":d1;:d2:, d3:", "d3/form.zvl"}),
    [](const auto& info) { return std::string(info.param.name); });

// Apart from the table because the argument itself holds the test's directory. The extension is
// still added to a full path: "form" is asked for and "form.zvl" is reported.
TEST(E2eScriptSearchAbsolute, FullPathIsOpenedAsGiven) {
    TempDir dir;
    dir.write("form.zvl", "fmt\n");
    RunResult r = run_script(dir, {"-D", dir.file("form")});
    EXPECT_EQ(r.err, report(dir.file("form.zvl"), 1, 108));
}

// ------------------------------------------------------------- includes

// form.zvl includes n1, n1 includes n2, and so on; the deepest holds `last`.
void write_chain(const TempDir& dir, int files, const std::string& last) {
    // files counts form.zvl too, so the last include is n followed by files - 1. FORM comes first
    // so that the script places a field and can pass the checks made after reading.
    dir.write("form.zvl", FORM + "-I n1\n");
    for (int i = 1; i < files; ++i) {
        // Starts as the deepest file's text; each file that has a successor gets an include line
        // instead. With files = 3, n1 includes n2 and n2 holds last.
        std::string body = last;
        if (i + 1 < files) body = std::string("# level\n-I n").append(std::to_string(i + 1)).append("\n");
        dir.write(std::string("n").append(std::to_string(i)).append(".zvl"), body);
    }
}

// Eight files are form.zvl and n1 to n7, that is seven includes inside one another, the number
// NEST_CTX gives. Together with the next test this fixes the limit from both sides.
TEST(E2eIncludes, EightLevelsAreRead) {
    TempDir dir;
    write_chain(dir, 8, "# deepest\n");
    RunResult r = run_script(dir, {"-D", "form"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(e2e::is_debug_report(r.err)) << r.err;
}

// One file more than the test above: n8 would be the eighth include.
TEST(E2eIncludes, NineLevelsAreRefused) {
    TempDir dir;
    write_chain(dir, 9, "# deepest\n");
    RunResult r = run_script(dir, {"-D", "form"});
    EXPECT_EQ(r.status, 1);
    // Refused before its first line is read.
    EXPECT_EQ(r.err, report("n8.zvl", 0, 105, NEST_CTX));
}

// The depth is the largest allowed, so the file name and the line count are shown to hold right
// down to n7. The fault stands on its third line, after a comment and a blank line, which both
// count.
TEST(E2eIncludes, ErrorInTheDeepestNamesThatFile) {
    TempDir dir;
    write_chain(dir, 8, "# deepest\n\n>2 x\n");
    RunResult r = run_script(dir, {"-D", "form"});
    EXPECT_EQ(r.err, report("n7.zvl", 3, 67));
}

TEST(E2eIncludes, ErrorsNameTheIncludedFileThenTheIncludingOne) {
    {
        TempDir dir;
        // Both files hold an error. The include is read where it stands, so the one in sub.zvl is
        // met first and "fmt" is never reached.
        dir.write("form.zvl", FORM + "-I sub\nfmt\n");
        dir.write("sub.zvl", "# sub\n-t x\n");
        RunResult r = run_script(dir, {"-D", "form"});
        EXPECT_EQ(r.err, report("sub.zvl", 2, 14));
    }
    {
        TempDir dir;
        dir.write("form.zvl", FORM + "-I sub\n\nfmt\n");
        // Nine lines, more than the including script has read by then, so a line count carried
        // over from this file would show in the report.
        dir.write("sub.zvl", "# ok\n# ok\n# ok\n# ok\n# ok\n# ok\n# ok\n# ok\n# ok\n");
        RunResult r = run_script(dir, {"-D", "form"});
        EXPECT_EQ(r.err, report("form.zvl", 6, 108));
    }
    {
        // Settings and the current field carry over in both directions.
        TempDir dir;
        dir.write("form.zvl", "-c !\n-I sub\n'more'\nfmt\n");
        dir.write("sub.zvl", "format\n!1\n.\n!1\n");
        RunResult r = run_script(dir, {"-D", "form"});
        EXPECT_EQ(r.err, report("form.zvl", 4, 108));
    }
}

TEST(E2eIncludes, MissingIncludeNamesTheWordAsWritten) {
    TempDir dir;
    // Both includes share one line: the optional one is passed over without a message, and reading
    // goes on to the next, which must exist. The report gives "missing2" without an extension,
    // unlike a script named on the command line, which is reported as "form.zvl".
    dir.write("form.zvl", FORM + "-I? missing1 -I missing2\n");
    RunResult r = run_script(dir, {"-D", "form"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, not_found("missing2", "., " + dir.path()));
}

TEST(E2eIncludes, EnvironmentReferencesInNames) {
    TempDir dir;
    // Three rules in one name: %INC% is replaced by its value, %% stands for one percent sign, and
    // a variable that isn't set gives nothing. The result is the directory, then "/s%b", to which
    // the extension is added.
    dir.write("form.zvl", FORM + "-I %INC%/s%%b%NOT_SET_E2E%\n");
    dir.write("in/s%b.zvl", "\nfmt\n");
    RunResult r = run_script(dir, {"-D", "form"}, {{"INC", dir.file("in")}});
    EXPECT_EQ(r.err, report(dir.file("in") + "/s%b.zvl", 2, 108));
}

TEST(E2eIncludes, LongWordsAreSearchedAndReportedWhole) {
    // The search keeps 79 bytes of the name, the report shows the word.
    {
        TempDir dir;  // the longest word a 255-byte line holds
        // "-I " takes 3 bytes and the word 252, together the 255 that a line may hold.
        std::string word(252, 'w');
        dir.write("form.zvl", FORM + "-I " + word + "\n");
        RunResult r = run_script(dir, {"-D", "form"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zarvel error: can't open `" + word + "': File name too long\n");
    }
    {
        TempDir dir;  // 254 bytes, the most a word may hold
        dir.write("form.zvl", FORM + "-I w%LONG_E2E%\n");
        // The literal "w" and 253 inserted bytes make 254. One byte more is error 64, as the
        // FileNameTooLong row shows.
        RunResult r = run_script(dir, {"-D", "form"}, {{"LONG_E2E", std::string(253, 'w')}});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zarvel error: can't open `" + std::string(254, 'w') + "': File name too long\n");
    }
    {
        TempDir dir;  // a longer physical line is refused
        dir.write("form.zvl", FORM + "-I? " + std::string(251, 'w') + "fmt\n");
        RunResult r = run_script(dir, {"-D", "form"});
        EXPECT_EQ(r.err, report("form.zvl", 4, 109));
    }
}

TEST(E2eIncludes, StringFileErrorsNameTheStringFile) {
    TempDir dir;
    dir.write("form.zvl", "format\n>1 >2\n.\n>2n\n-S two.lst\n");
    dir.write("two.lst", "\n\x01\n\x7f\x80\n" "x\n");  // three lines that clean to nothing
    RunResult r = run_script(dir, {"-D", "form"});
    EXPECT_EQ(r.err, report("two.lst", 4, 84, field_ctx(2)));
}

// ---------------------------------------------------------- files

TEST(E2eFiles, UnopenableHistoryAndOutputFiles) {
    // All three options must end in the same message, which names the file but neither the script
    // nor a line. The option is printed with a failure to tell the rounds apart.
    for (std::string option : {"-H", "-f", "-f+"}) {
        TempDir dir;
        // The directory is missing, not just the file, so creating the file can't succeed either.
        dir.write("form.zvl", FORM + option + " /zarvel-e2e-nowhere/file.txt\n");
        RunResult r = run_script(dir, {"-D", "form"});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.err, "zarvel error: can't open `/zarvel-e2e-nowhere/file.txt': No such file or directory\n") << option;
    }
}

TEST(E2eFiles, OnlyTheLastOutputFileIsOpened) {
    TempDir dir;
    // The first name alone would end the run, as the test above shows. Getting the debug report
    // means that it was never opened, and that the later -f replaced it.
    dir.write("form.zvl", FORM + "-f /zarvel-e2e-nowhere/a\n-f out.txt\n");
    RunResult r = run_script(dir, {"-D", "form"});
    EXPECT_TRUE(e2e::is_debug_report(r.err)) << r.err;
    // The output file is created even though -D shows a report instead of running the form.
    EXPECT_TRUE(dir.exists("out.txt"));
}

// ---------------------------------------------------------- memory

// In a sanitized build: the normal endings leave no leak behind (elsewhere
// ASAN_OPTIONS means nothing and the test checks only the ending).
TEST(E2eMemory, NormalEndingsLeakNothing) {
    TempDir dir;
    dir.write("form.zvl", EVERY_KIND);
    dir.write("settings.zvl", "-t 8\n");
    dir.write("names.txt", "x1\nx2\n");
    // Leak detection is asked for openly, so the check doesn't depend on the sanitizer's default
    // for the platform.
    const std::vector<std::pair<std::string, std::string>> leaks_on = {
        {"ASAN_OPTIONS", "detect_leaks=1"}};
    RunResult debug = run_script(dir, {"-D", "form", "a.txt"}, leaks_on);
    EXPECT_EQ(debug.status, 1);
    EXPECT_TRUE(e2e::is_debug_report(debug.err)) << debug.err;

    // The second ending goes through the form itself, which needs a session that can type.
    // run_script isn't used here, so the directory and ZARVELPATH are set by hand.
    RunOptions o;
    o.args = {"form", "a.txt"};
    o.cwd = dir.path();
    o.env = leaks_on;
    o.env.emplace_back("ZARVELPATH", dir.path());
    e2e::Session s(o);
    // "literal" stands in the last row of the form, so waiting for it holds the keys back until
    // the form is being shown.
    EXPECT_TRUE(s.wait_for_err("literal"));
    s.type("\r");
    s.type("\x1b");
    RunResult form = s.finish();
    EXPECT_EQ(form.status, 0);
    // The sanitizer writes its findings to standard error when the program exits, so they would
    // appear in the text collected by finish().
    EXPECT_EQ(form.err.find("LeakSanitizer"), std::string::npos) << form.err;
    EXPECT_NE(form.out.find("echo a.txt"), std::string::npos) << form.out;
}

// A string file far larger than the heap.
std::string many_lines(int count) {
    // The number makes each line different. With the 40000 lines the callers ask for, the text
    // comes to about 1.27 million bytes, several times the 256K heap they allow.
    std::string s;
    for (int i = 0; i < count; ++i) s += "string number " + std::to_string(i) + " of the file\n";
    return s;
}

TEST(E2eMemory, LowMemoryStopsAStringFileWithError4) {
    TempDir dir;
    dir.write("form.zvl", FORM + ">1\n-S big.txt\n");
    dir.write("big.txt", many_lines(40000));
    RunResult r = run_script(dir, {"-D", "form"}, {{"ZARVELHEAP", "256K"}});
    EXPECT_EQ(r.status, 1);
    int line = 0;
    std::string message;
    ASSERT_TRUE(split_report(r.err, "big.txt", line, message)) << r.err;
    // Where memory runs out depends on how the program uses its heap, so only the range is
    // checked: some lines were taken, and the file wasn't read to its end.
    EXPECT_GT(line, 1);
    EXPECT_LT(line, 40000);
    EXPECT_EQ(message, e2e::shipped_message(4));
}

TEST(E2eMemory, LowMemoryStopsStringLinesOfTheScriptToo) {
    TempDir dir;
    std::string script = FORM + ">1\n";
    // About 263,000 bytes of string lines in all, twice the 128K heap set below.
    for (int i = 0; i < 8000; ++i) script += "'string line " + std::to_string(i) + " of the script'\n";
    dir.write("form.zvl", script);
    RunResult r = run_script(dir, {"-D", "form"}, {{"ZARVELHEAP", "128K"}});
    EXPECT_EQ(r.status, 1);
    int line = 0;
    std::string message;
    ASSERT_TRUE(split_report(r.err, "form.zvl", line, message)) << r.err;
    EXPECT_GT(line, 5);
    EXPECT_EQ(message, e2e::shipped_message(4));
}

TEST(E2eMemory, WithoutTheLowMemoryStopStringsAreDroppedQuietly) {
    // -M must work from either place. In the script it stands on the first line, ahead of the
    // string file it has to affect; on the command line it comes before the script's name.
    for (std::string where : {"command line", "script"}) {
        TempDir dir;
        dir.write("form.zvl", (where == "script" ? "-M\n" : "") + FORM + ">1\n-S big.txt\n");
        dir.write("big.txt", many_lines(40000));
        std::vector<std::string> args = {"-D", "form"};
        if (where == "command line") args = {"-D", "-M", "form"};
        RunResult r = run_script(dir, args, {{"ZARVELHEAP", "256K"}});
        EXPECT_EQ(r.status, 1) << where;
        // The same file and heap as in the error 4 test above, but now the script is read to its
        // end and the debug report appears.
        EXPECT_TRUE(e2e::is_debug_report(r.err)) << where << ": " << r.err;
    }
}

TEST(E2eMemory, ExhaustedHeapReportsOnlyTheSiteOnStandardError) {
    TempDir dir;
    dir.write("form.zvl", FORM + ">1 " + std::string("'") + std::string(200, 'a') + "'\n");
    // 64 bytes can't hold the 200-byte string, so memory fails outright instead of reaching the
    // low-memory stop.
    RunResult r = run_script(dir, {"-E", "-D", "form"}, {{"ZARVELHEAP", "64"}});
    // Status 2 sets this ending apart from script errors and the debug report, which both give 1.
    EXPECT_EQ(r.status, 2);
    const std::string head = "zarvel error: out of memory (#";
    // Asserted rather than expected, because the steps below cut the number out from just behind
    // this text.
    ASSERT_EQ(r.err.compare(0, head.size(), head), 0) << r.err;
    std::size_t end = r.err.find(")\n", head.size());
    ASSERT_NE(end, std::string::npos) << r.err;
    // The closing bracket and the newline are the last two bytes, so nothing may follow the
    // message.
    EXPECT_EQ(end + 2, r.err.size()) << r.err;
    // The number itself isn't fixed, only that it is positive, so the test doesn't depend on which
    // allocation fails first.
    EXPECT_GT(std::stoi(r.err.substr(head.size(), end - head.size())), 0) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
