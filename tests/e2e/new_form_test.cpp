// zarvel --new: forms written from manual pages the test writes itself
// (never the machine's own), where they go, and what is said.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e::keys;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;

const char* const TOOL_PAGE = R"(.TH TOOL 1
.SH NAME
tool \- do a thing
.SH SYNOPSIS
.B tool
[\fIOPTION\fR]... [\fIFILE\fR]...
.SH OPTIONS
.TP
\fB\-a\fR, \fB\-\-all\fR
do not ignore entries
.TP
\fB\-C\fR \fIDIR\fR, \fB\-\-directory\fR=\fIDIR\fR
change to directory DIR
)";

// The program with HOME (and the forms' directory under it) and MANPATH in
// the test's directory, no search path of its own.
RunResult zarvel(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& keys = {},
                 std::vector<std::pair<std::string, std::string>> env = {}) {
    RunOptions o;
    o.args = args;
    o.cwd = dir.path();
    o.env = {{"HOME", dir.path()}, {"MANPATH", dir.file("man")}, {"PATH", dir.file("bin") + ":/usr/bin:/bin"}};
    o.unset = {"ZARVELPATH", "XDG_DATA_HOME"};
    for (auto& e : env) o.env.push_back(e);
    return e2e::run(o, keys);
}

}  // namespace

// The form goes to ~/.local/share/zarvel, where a plain `zarvel tool` then
// finds it; it builds only the options that were filled in.
TEST(E2eNewForm, WritesTheFormWhereTheSearchFindsIt) {
    TempDir dir;
    dir.write("man/man1/tool.1", TOOL_PAGE);
    dir.write("man/man8/tool.8", ".SH OPTIONS\n.TP\n.B \\-z\nnot this one\n");
    RunResult r = zarvel(dir, {"--new", "tool"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string written = dir.file(".local/share/zarvel/tool.zvl");
    EXPECT_NE(r.err.find("zarvel: " + dir.file("man/man1/tool.1") + ": 2 options, 1 with a value, 0 with choices, 0 merged; 1 arguments\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("zarvel: wrote " + written), std::string::npos) << r.err;
    ASSERT_TRUE(dir.exists(".local/share/zarvel/tool.zvl"));
    // The first field (-a) on, a directory in the second, Ctrl-Q.
    r = zarvel(dir, {"tool"}, {CHOICE_RIGHT, NEXT, "some dir", RUN_EXIT});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "tool -a --directory='some dir'\n");
    // Nothing filled in: the command alone.
    r = zarvel(dir, {"tool"}, {RUN_EXIT});
    EXPECT_EQ(r.out, "tool\n");
    // XDG_DATA_HOME names the directory instead; the search follows it.
    r = zarvel(dir, {"--new", "tool"}, {}, {{"XDG_DATA_HOME", dir.file("data")}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.exists("data/zarvel/tool.zvl"));
    dir.write("data/zarvel/tool.zvl", "format\n>1\n.\noutput\necho from data\n.\n");
    r = zarvel(dir, {"tool"}, {RUN_EXIT}, {{"XDG_DATA_HOME", dir.file("data")}});
    EXPECT_EQ(r.out, "echo from data\n");
}

// Pages as Debian installs them, compressed: the program loads zlib for
// them when it needs it, and the form is the same as from the plain page.
TEST(E2eNewForm, ACompressedPageGivesTheSameForm) {
    TempDir dir;
    dir.write("man/man1/tool.1", TOOL_PAGE);
    ASSERT_EQ(std::system(("gzip -n '" + dir.file("man/man1/tool.1") + "'").c_str()), 0);
    RunResult r = zarvel(dir, {"--new", "tool"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(dir.file("man/man1/tool.1.gz") + ": 2 options, 1 with a value"), std::string::npos) << r.err;
    r = zarvel(dir, {"tool"}, {CHOICE_RIGHT, NEXT, "d", RUN_EXIT});
    EXPECT_EQ(r.out, "tool -a --directory=d\n");
}

TEST(E2eNewForm, ReplacesAFileOnlyWithForce) {
    TempDir dir;
    dir.write("man/man1/tool.1", TOOL_PAGE);
    dir.write("mine.zvl", "kept");
    RunResult r = zarvel(dir, {"--new", "tool", "-o", "mine.zvl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("zarvel error: `mine.zvl' exists: --force replaces it\n"), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("mine.zvl"), "kept");
    r = zarvel(dir, {"--new", "tool", "-o", "mine.zvl", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir.read("mine.zvl").find("\noutput\ntool >[>1>] >[--directory=>'2>]"), std::string::npos);
    // To the standard output.
    r = zarvel(dir, {"--new", "tool", "-o", "-"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("# A form for tool", 0), 0u) << r.out;
}

// A page included with .so is followed; no page, and a page without
// options, are errors and write nothing.
TEST(E2eNewForm, IncludesAndErrors) {
    TempDir dir;
    dir.write("man/man1/tool.1", TOOL_PAGE);
    dir.write("man/man1/alias.1", ".so man1/tool.1\n");
    dir.write("man/man1/plain.1", ".SH NAME\nplain \\- has no options\n.SH DESCRIPTION\nNothing to set.\n");
    dir.write("man/man1/loop.1", ".so man1/loop.1\n");
    RunResult r = zarvel(dir, {"--new", "alias", "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("--directory"), std::string::npos);
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"plain", "zarvel error: no options found in "},
        {"absent", "zarvel error: no manual page for `absent' (--from-help reads what `absent --help' prints)\n"},
        {"loop", "includes itself: the loop was cut\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        r = zarvel(dir, {"--new", c.command});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists(std::string(".local/share/zarvel/") + c.command + ".zvl"));
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--new"}, {"--new", "a", "b"}, {"--new", "a", "-o"}, {"--new", "a", "-x"}}) {
        r = zarvel(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("zarvel: usage: zarvel --new COMMAND [-o FILE] [--force] [--from-help]\n"), std::string::npos);
    }
}

// --help is read only when asked, with no terminal on the program's
// standard input, and a program that does not end is stopped.
TEST(E2eNewForm, FromHelpRunsTheCommandBoundedInTime) {
    TempDir dir;
    dir.write("bin/helper", "#!/bin/sh\n[ -t 0 ] && echo ' -t, --terminal  stdin was a terminal'\n"
                            "echo 'Usage: helper [OPTION]... FILE'\n"
                            "echo '  -q, --quiet        say nothing'\n"
                            "echo '  -o, --output=FILE  write to FILE'\n"
                            "[ \"$1\" = --help ] || echo '  -w  wrong argument'\n");
    dir.write("bin/stuck", "#!/bin/sh\necho '  -s, --slow  never ends'\nexec sleep 30\n");
    chmod(dir.file("bin/helper").c_str(), 0755);
    chmod(dir.file("bin/stuck").c_str(), 0755);
    RunResult r = zarvel(dir, {"--new", "helper", "--from-help", "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("zarvel: `helper --help': 2 options, 1 with a value"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("helper >[>1>] >[--output=>'2>]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("--terminal"), std::string::npos);
    // No page is read without being asked, and a command is never run then.
    r = zarvel(dir, {"--new", "helper"});
    EXPECT_EQ(r.status, 1);
    r = zarvel(dir, {"--new", "stuck", "--from-help", "-o", "-"});
    EXPECT_FALSE(r.timed_out);
    EXPECT_LT(r.ended_after_ms, 6000);
    EXPECT_NE(r.err.find("was stopped after 2 seconds"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("--slow"), std::string::npos);
}

// The prompt key on a command without a script: the form comes from the
// command's manual page, filled from the words typed, and Return puts the
// command back together on the prompt (here: into the widget's file).
TEST(E2eNewForm, PromptKeyOnACommandWithoutAScript) {
    TempDir dir;
    dir.write("man/man1/tool.1", TOOL_PAGE);
    struct Case {
        std::string line;
        std::vector<std::string> keys;
        std::string built;
    } cases[] = {
        // Nothing changed: the same words, those typed as they were typed.
        {"tool -a 'my dir' $HOME", {RUN}, "tool -a 'my dir' $HOME"},
        {"LANG=C tool -C \"$d\" -x x > log", {RUN}, "LANG=C tool -C \"$d\" -x x > log"},
        {"tool --directory=/tmp -- -odd", {RUN}, "tool --directory=/tmp -- -odd"},
        // The command as typed, a path beginning with a dot included.
        {"./tool -a", {RUN}, "./tool -a"},
        // The first field (-a) switched on in the form.
        {"tool x", {CHOICE_RIGHT, RUN}, "tool -a x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RunOptions o;
        o.args = {"--shell", "bash", "--line", c.line};
        o.cwd = dir.path();
        o.env = {{"HOME", dir.path()}, {"MANPATH", dir.file("man")}, {"ZARVEL_WIDGET_OUT", dir.file("out")}};
        o.unset = {"ZARVELPATH", "XDG_DATA_HOME"};
        o.pipe_stdin = true;
        o.stdin_data = "-f %ZARVEL_WIDGET_OUT% -k 2 M -k+ 2 Q\n";
        RunResult r = e2e::run(o, c.keys);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.read("out"), c.built + "\n");
    }
    // No script and no page: the form cannot be found, as before.
    RunOptions o;
    o.args = {"--shell", "bash", "--line", "nopage x"};
    o.cwd = dir.path();
    o.env = {{"HOME", dir.path()}, {"MANPATH", dir.file("man")}};
    o.unset = {"ZARVELPATH", "XDG_DATA_HOME"};
    o.pipe_stdin = true;
    o.stdin_data = "-k 2 M\n";
    RunResult r = e2e::run(o, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("can't open `nopage.zvl'"), std::string::npos) << r.err;
}
