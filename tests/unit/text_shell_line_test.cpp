// Reading a typed line as the shell reads it: the command's words as
// typed, what is kept in front of it and what is put back after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/shell_line.h"

namespace {

// The split test runs its whole table once for each entry, so a line belongs in that table only if
// bash, zsh, fish and sh all split it alike. A line on which they differ goes in a test that names
// its shell, as the word-value and open-quote tests do.
const ShellKind ALL_SHELLS[] = {ShellKind::bash, ShellKind::zsh, ShellKind::fish, ShellKind::sh};

// Keeps each word's spelling as typed, with its quotes and backslashes, so a list of words
// compares directly with a vector of plain strings. The value and literal of a word are dropped
// here and checked in the word test.
std::vector<std::string> typed_words(const std::vector<LineWord>& words) {
    std::vector<std::string> out;
    for (const LineWord& w : words) out.push_back(w.typed);
    return out;
}

// One line and the pieces expected from it. Blanks in front of the command or between words appear
// in no field: "  cp \t a.txt  " lists only the two blanks at its end, as the tail. The rebuilding
// step of the test accounts for the others.
struct SplitCase {
    std::string line;
    std::vector<std::string> front;  // typed
    // The test derives has_command from this text. A line that ends before a command is reached,
    // such as "sudo -u root", has all its words in front and leaves this empty.
    std::string command;             // typed; empty: none
    std::vector<std::string> words;  // typed
    // Starts right after the last word, so it includes the blank before an operator. A digit
    // standing alone before > belongs to the redirection: "tar src 2>err" leaves " 2>err", while
    // in "tar a2>err" the word is a2 and only ">err" is left.
    std::string tail;
};

// Lines whose split is the same in every shell, and which front_text +
// command + words + tail give back byte for byte.
TEST(TextShellLine, SplitsTheFirstSimpleCommandAlikeInEveryShell) {
    // Near-identical pairs mark the limits of what goes in front. "-u root" takes the next word
    // with it and "-uroot" does not; A=1 stays in front after env but is itself the command after
    // nice. A line that begins with a redirection has no command and is all tail.
    const SplitCase cases[] = {
        {"cp a.txt", {}, "cp", {"a.txt"}, ""},
        {"  cp \t a.txt  ", {}, "cp", {"a.txt"}, "  "},
        {"cp ~/notes.txt", {}, "cp", {"~/notes.txt"}, ""},
        {"tar *.txt $HOME/b", {}, "tar", {"*.txt", "$HOME/b"}, ""},
        {"tar src > log", {}, "tar", {"src"}, " > log"},
        {"tar src >log x", {}, "tar", {"src"}, " >log x"},
        {"tar src 2>err", {}, "tar", {"src"}, " 2>err"},
        {"tar a2>err", {}, "tar", {"a2"}, ">err"},
        {"cp plain.txt; ls", {}, "cp", {"plain.txt"}, "; ls"},
        {"cp a b && echo ok || echo no", {}, "cp", {"a", "b"}, " && echo ok || echo no"},
        {"grep x file | less", {}, "grep", {"x", "file"}, " | less"},
        {"sleep 10 &", {}, "sleep", {"10"}, " &"},
        {"cp a # a comment", {}, "cp", {"a"}, " # a comment"},
        {"cp a#b", {}, "cp", {"a#b"}, ""},
        {"cp 'my file' \"its \\\"x\\\"\" a\\ b", {}, "cp", {"'my file'", "\"its \\\"x\\\"\"", "a\\ b"}, ""},
        {"cp 'a;b' \"c|d\" e\\;f", {}, "cp", {"'a;b'", "\"c|d\"", "e\\;f"}, ""},
        {"echo $(date; id) a$(b)c", {}, "echo", {"$(date; id)", "a$(b)c"}, ""},
        {"echo \"$(a \"b c\")\"", {}, "echo", {"\"$(a \"b c\")\""}, ""},
        {"LANG=C cp a", {"LANG=C"}, "cp", {"a"}, ""},
        {"A=1 B+=2 sort f", {"A=1", "B+=2"}, "sort", {"f"}, ""},
        {"sudo cp a.txt /x", {"sudo"}, "cp", {"a.txt", "/x"}, ""},
        {"sudo -u root -E cp a", {"sudo", "-u", "root", "-E"}, "cp", {"a"}, ""},
        {"sudo -uroot --preserve-env cp a", {"sudo", "-uroot", "--preserve-env"}, "cp", {"a"}, ""},
        {"sudo --user root cp a", {"sudo", "--user", "root"}, "cp", {"a"}, ""},
        {"env -i LANG=C -- cp a", {"env", "-i", "LANG=C"}, "--", {"cp", "a"}, ""},
        {"env -u HOME LANG=C cp a", {"env", "-u", "HOME", "LANG=C"}, "cp", {"a"}, ""},
        {"nice -n 5 nohup time -p cp a", {"nice", "-n", "5", "nohup", "time", "-p"}, "cp", {"a"}, ""},
        {"nice -10 cp a", {"nice", "-10"}, "cp", {"a"}, ""},
        {"command -p exec -a name cp a", {"command", "-p", "exec", "-a", "name"}, "cp", {"a"}, ""},
        {"find . | xargs -0 -n 2 rm -f", {}, "find", {"."}, " | xargs -0 -n 2 rm -f"},
        {"xargs -0 -I {} cp {} /x", {"xargs", "-0", "-I", "{}"}, "cp", {"{}", "/x"}, ""},
        {"sudo env A=1 cp a", {"sudo", "env", "A=1"}, "cp", {"a"}, ""},
        {"nice A=1 cp", {"nice"}, "A=1", {"cp"}, ""},
        {"cp a=b", {}, "cp", {"a=b"}, ""},
        {"'sudo' x", {"'sudo'"}, "x", {}, ""},
        {"$SUDO cp", {}, "$SUDO", {"cp"}, ""},
        {"sudo -u root", {"sudo", "-u", "root"}, "", {}, ""},
        {"", {}, "", {}, ""},
        {"   ", {}, "", {}, "   "},
        {"> log cp a", {}, "", {}, "> log cp a"},
        {"cp a\\\nb c", {}, "cp", {"a\\\nb", "c"}, ""},
        {"cp a\nls", {}, "cp", {"a"}, "\nls"},
    };
    for (ShellKind shell : ALL_SHELLS) {
        for (const SplitCase& c : cases) {
            SCOPED_TRACE(std::string(shell_kind_name(shell)) + ": " + c.line);
            TypedCommand t = read_typed_command(c.line, shell);
            EXPECT_TRUE(t.closed);
            EXPECT_EQ(typed_words(t.front), c.front);
            EXPECT_EQ(t.has_command, !c.command.empty());
            EXPECT_EQ(t.command.typed, c.command);
            EXPECT_EQ(typed_words(t.words), c.words);
            EXPECT_EQ(t.tail, c.tail);
            // Rebuilds the line to show that no byte is lost between the pieces. For "sudo cp
            // a.txt /x" the command starts at offset 5 of 16 bytes and the tail is empty, so the
            // middle is the 11 bytes "cp a.txt /x" and front_text has to be "sudo " with its
            // blank.
            std::string again = t.front_text;
            if (t.has_command) {
                // Without a command its start is not used: front_text and tail alone must then
                // make up the whole line.
                again += c.line.substr(t.command.start, c.line.size() - t.command.start - t.tail.size());
            }
            EXPECT_EQ(again + t.tail, c.line);
        }
    }
}

// What each word stands for with nothing expanded, and whether the shell
// would expand anything in it.
TEST(TextShellLine, WordValuesAndExpansions) {
    struct Case {
        ShellKind shell;
        std::string word;
        std::string value;
        // True when the shell would expand nothing in the word. Quoting changes this and not the
        // value: ~/notes.txt and '~/notes.txt' share one value, but only the quoted one is
        // literal.
        bool literal;
    };
    const Case cases[] = {
        {ShellKind::bash, "'my file.txt'", "my file.txt", true},
        {ShellKind::bash, "\"a\\\"b\\\\c\\d\"", "a\"b\\c\\d", true},
        {ShellKind::bash, "a\\ b\\'c", "a b'c", true},
        {ShellKind::bash, "x''y\"\"", "xy", true},
        {ShellKind::bash, "$'my file.txt'", "my file.txt", true},
        {ShellKind::zsh, "$'a\\tb\\'c'", "a\tb'c", true},
        {ShellKind::sh, "$'a'", "$a", true},
        {ShellKind::bash, "`a b`", "`a b`", false},
        {ShellKind::fish, "'a\\'b\\\\c\\d'", "a'b\\c\\d", true},
        {ShellKind::bash, "'a\\'", "a\\", true},
        {ShellKind::bash, "~/notes.txt", "~/notes.txt", false},
        {ShellKind::bash, "'~/notes.txt'", "~/notes.txt", true},
        {ShellKind::bash, "*.txt", "*.txt", false},
        {ShellKind::bash, "'*.txt'", "*.txt", true},
        {ShellKind::bash, "$HOME/b", "$HOME/b", false},
        {ShellKind::bash, "\"$HOME\"", "$HOME", false},
        {ShellKind::bash, "a{b,c}", "a{b,c}", false},
        {ShellKind::zsh, "=ls", "=ls", false},
        {ShellKind::bash, "=ls", "=ls", true},
        {ShellKind::fish, "%self", "%self", false},
        {ShellKind::bash, "%self", "%self", true},
        {ShellKind::fish, "(date)", "(date)", false},
        {ShellKind::bash, "\\cp", "cp", true},
        {ShellKind::bash, "a$", "a$", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(shell_kind_name(c.shell)) + ": " + c.word);
        // The leading x takes the command's place, so the word under test is read as an argument
        // and lands in words.
        TypedCommand t = read_typed_command("x " + c.word, c.shell);
        // Must be an ASSERT, as the checks below index words[0].
        ASSERT_EQ(t.words.size(), 1u);
        EXPECT_EQ(t.words[0].typed, c.word);
        EXPECT_EQ(t.words[0].value, c.value);
        EXPECT_EQ(t.words[0].literal, c.literal);
    }
}

// Lines the shell would ask more of.
TEST(TextShellLine, OpenQuotesAndSubstitutionsLeaveTheLineOpen) {
    // The whole line counts, not just the first command: in "cp a; echo 'x" the open quote lies in
    // the tail.
    for (const char* line : {"cp 'a", "cp \"a", "cp a\\", "cp $(a", "cp a; echo 'x", "echo `a"}) {
        EXPECT_FALSE(read_typed_command(line, ShellKind::bash).closed) << line;
    }
    // fish's \' does not close the quote; bash's does.
    EXPECT_FALSE(read_typed_command("cp 'a\\' b", ShellKind::fish).closed);
    // In bash the quote ends at the second ', giving the words 'a\' and b. In fish that \' is part
    // of the quoted text, so the quote runs on past b to the end.
    TypedCommand posix = read_typed_command("cp 'a\\' b", ShellKind::bash);
    EXPECT_TRUE(posix.closed);
    EXPECT_EQ(typed_words(posix.words), (std::vector<std::string>{"'a\\'", "b"}));
    // An apostrophe inside a comment opens no quote.
    EXPECT_TRUE(read_typed_command("cp a # it's", ShellKind::bash).closed);
}

// Shift-JIS characters are whole, so a second byte 0x5C is no backslash;
// in the C locale the shell sees that byte as one.
TEST(TextShellLine, DoubleByteCharactersAreWholeUnlessTheShellSeesBytes) {
    const std::string hyou = "\x95\x5c";  // 表
    TypedCommand whole = read_typed_command("cp " + hyou + " x", ShellKind::bash);
    EXPECT_EQ(typed_words(whole.words), (std::vector<std::string>{hyou, "x"}));
    // With false as the last argument, 0x5C is read as a backslash that escapes the blank after
    // it. The two words become one, whose value loses the backslash and keeps 0x95, the blank and
    // x.
    TypedCommand bytes = read_typed_command("cp " + hyou + " x", ShellKind::bash, false);
    EXPECT_EQ(typed_words(bytes.words), (std::vector<std::string>{hyou + " x"}));
    EXPECT_EQ(bytes.words[0].value, "\x95 x");
}

}  // namespace
