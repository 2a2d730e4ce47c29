// A typed line turned into the form its manual page gives and built again
// without a change gives the program the same words: the same options, the
// values in a form the command takes, the arguments in the same order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/commands.h"
#include "driver/form_loop.h"
#include "driver/startup.h"
#include "manual/form_script.h"
#include "manual/roff_tree.h"
#include "model/linking.h"
#include "platform/text_file.h"
#include "script/blocks.h"
#include "script/script_reader.h"
#include "tests/unit/test_form.h"

namespace {

// tar-like short flags, values in both forms, a repeatable flag, choices,
// a short option with an optional value, and SOURCE... DEST.
const char* const PAGE = R"(.TH PACK 1
.SH NAME
pack \- put files together
.SH SYNOPSIS
.B pack
[\fIOPTION\fR]... \fISOURCE\fR... \fIDEST\fR
.SH OPTIONS
.TP
\fB\-x\fR, \fB\-\-extract\fR
take apart
.TP
\fB\-z\fR
compress
.TP
\fB\-v\fR, \fB\-\-verbose\fR
say more; may be given more than once
.TP
\fB\-f\fR \fIARCHIVE\fR, \fB\-\-file\fR=\fIARCHIVE\fR
the archive
.TP
\fB\-C\fR \fIDIR\fR, \fB\-\-directory\fR=\fIDIR\fR
change to DIR
.TP
\fB\-\-color\fR=\fIWHEN\fR
WHEN is 'always', 'never' or 'auto'
.TP
\fB\-n\fR \fINUM\fR
how many
)";

// Splits a command line into words by the POSIX rules (blanks, '...',
// "...", backslashes), expanding nothing.
std::vector<std::string> shell_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool have = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote == '\'') {
            if (c == '\'') quote = 0; else word += c;
        } else if (quote == '"') {
            if (c == '"') quote = 0;
            else if (c == '\\' && i + 1 < line.size() && std::string("$`\"\\").find(line[i + 1]) != std::string::npos) word += line[++i];
            else word += c;
        } else if (c == ' ' || c == '\t') {
            if (have) words.push_back(word);
            word.clear();
            have = false;
        } else if (c == '\'' || c == '"') {
            quote = c;
            have = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            have = true;
        } else {
            word += c;
            have = true;
        }
    }
    if (have) words.push_back(word);
    return words;
}

// The command line the form of the page builds from the typed words, read
// and linked as the program reads any script, with nothing edited; the
// words are the program's arguments as typed, as at the prompt.
std::string rebuilt(const std::vector<TypedWord>& typed) {
    PageOptions page = extract_options(parse_roff(PAGE), "pack");
    FormFill fill = read_typed_words(page, typed);
    std::map<std::string, std::string> files{{"pack.zvl", write_form_script(page, {"test"}, &fill)}};
    reset_global_state();
    new_form();
    std::vector<std::string> texts;
    for (const TypedWord& w : typed) texts.push_back(w.typed);
    std::vector<char*> pointers;
    for (std::string& t : texts) pointers.push_back(t.data());
    set_program_arguments(static_cast<int>(pointers.size()), pointers.data());
    set_arguments_typed(true);
    text_files_from_memory(&files);
    TextFile* file = open_script("pack.zvl");
    EXPECT_NE(file, nullptr);
    if (!file) return "";
    read_script(reader(), file);
    text_close(file);
    text_files_from_memory(nullptr);
    link_step(form());
    reset_fields(form(), false);
    std::vector<BuiltLine> lines = next_run_lines(form());
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? "" : lines[0].text;
}

}  // namespace

TEST(ManualRoundTrip, TypedLinesComeBackAsTheSameWords) {
    struct Case {
        std::vector<std::string> typed;
        std::vector<std::string> words;  // what the program gets from the rebuilt line
    };
    const std::vector<Case> cases = {
        {{"-v", "a"}, {"pack", "-v", "a"}},
        // -C dir, -Cdir, --directory=dir and --directory dir set the field.
        {{"-C", "d", "a", "b"}, {"pack", "-C", "d", "a", "b"}},
        {{"-Cd", "a", "b"}, {"pack", "-C", "d", "a", "b"}},
        {{"--directory=d", "a", "b"}, {"pack", "--directory=d", "a", "b"}},
        {{"--directory", "d", "a", "b"}, {"pack", "--directory=d", "a", "b"}},
        {{"--dir=d", "a"}, {"pack", "--directory=d", "a"}},
        // Combined flags are split (and come back in the page's order); the
        // first that takes a value takes the rest.
        {{"-xvzf", "a.tgz", "src", "dst"}, {"pack", "-x", "-z", "-v", "-f", "a.tgz", "src", "dst"}},
        {{"-vv", "-v", "s", "d"}, {"pack", "-vvv", "s", "d"}},
        {{"--verbose", "--verbose", "s", "d"}, {"pack", "--verbose", "--verbose", "s", "d"}},
        // Values with blanks and quotes stay one word.
        {{"-f", "my file.tar", "it's", "d"}, {"pack", "-f", "my file.tar", "it's", "d"}},
        {{"--color=never", "s", "d"}, {"pack", "--color=never", "s", "d"}},
        {{"-n", "12", "s"}, {"pack", "-n", "12", "s"}},
        // "--" ends the options: an argument beginning with a dash stays one.
        {{"-x", "--", "-odd", "d"}, {"pack", "-x", "--", "-odd", "d"}},
        // Words the form cannot place are kept as typed.
        {{"-q", "-xk", "--color=pink", "s", "d"}, {"pack", "-q", "-xk", "--color=pink", "s", "d"}},
        {{"-x", "-x", "s"}, {"pack", "-x", "-x", "s"}},
        {{"-f"}, {"pack", "-f"}},
    };
    for (const Case& c : cases) {
        std::string typed;
        for (const std::string& w : c.typed) typed += " " + w;
        SCOPED_TRACE(typed);
        std::string line = rebuilt(words_as_typed(c.typed));
        EXPECT_EQ(shell_words(line), c.words) << line;
    }
}

// Words the shell would expand go back exactly as they were typed, so that
// the shell expands them as it would have: in a field of their own, in the
// argument fields, or, joined to an option, among the other words.
TEST(ManualRoundTrip, WordsTheShellExpandsComeBackAsTyped) {
    struct Case {
        std::vector<TypedWord> typed;
        std::string line;
    };
    std::string big;  // 130 characters whose second byte is a backslash
    for (int i = 0; i < 130; ++i) big += "\x95\x5c";
    const std::vector<Case> cases = {
        {{{"-C", "-C", true}, {"\"$d\"", "$d", false}, {"*.txt", "*.txt", false}, {"'my dst'", "my dst", true}},
         "pack -C \"$d\" *.txt 'my dst'"},
        {{{"--directory=$d", "--directory=$d", false}, {"s", "s", true}, {"d", "d", true}}, "pack --directory=$d s d"},
        {{{"-C$d", "-C$d", false}, {"~/a", "~/a", false}, {"d", "d", true}}, "pack -C$d ~/a d"},
        // A character whose second byte is a backslash (\x95\x5c) keeps it.
        {{{"-C", "-C", true}, {"\x95\x5c", "\x95\x5c", true}, {"\x95\x5cx", "\x95\x5cx", true}, {"d", "d", true}},
         "pack -C \x95\x5c \x95\x5cx d"},
        // A value too long for a field goes into the command line as typed.
        {{{"-C", "-C", true}, {big, big, true}}, "pack -C " + big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(rebuilt(c.typed), c.line);
    }
}
