// The key at the prompt and the completion, in real bash, zsh and fish under
// tmux: each shell starts in a temporary HOME with an rc that only loads the
// code zarvel prints for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

using e2e::RunOptions;
using e2e::TempDir;
using e2e::TmuxOptions;
using e2e::TmuxScreen;

namespace {

// The form of the tests: argument 1 is the file, the field the target. Its
// output line quotes the target, so that a blank in it stays one word.
const std::string CP_FORM =
    "format\n"
    " Copy to  >1>>>>>>>>>>>>>>>>>>>>\n"
    ".\n"
    "output\n"
    "cp %1 '>1'\n"
    ".\n";

// A form that runs its command itself.
const std::string RUN_FORM =
    "-P\n"
    "format\n"
    " Touch  >1>>>>>>>>>>\n"
    ".\n"
    "output\n"
    "touch >1\n"
    ".\n";

const std::string LINE = "cp a.txt 'my dir'";

// The manual page of a command that has no form: the key makes its form
// from the page.
const std::string TOOL_PAGE =
    ".TH TOOL 1\n"
    ".SH NAME\n"
    "tool \\- do a thing\n"
    ".SH SYNOPSIS\n"
    ".B tool\n"
    "[\\fIOPTION\\fR]... [\\fIFILE\\fR]...\n"
    ".SH OPTIONS\n"
    ".TP\n"
    "\\fB\\-a\\fR, \\fB\\-\\-all\\fR\n"
    "do not ignore entries\n"
    ".TP\n"
    "\\fB\\-C\\fR \\fIDIR\\fR\n"
    "change to directory DIR\n";

struct ShellCase {
    std::string name;
    std::string program;                // the shell, found along PATH
    std::string rc_file;                // the rc, relative to HOME
    std::string rc;                     // its text
    std::vector<std::string> words;     // after the program
    std::string history;                // the command that lists the history
    std::string option_list_mark;       // shown when the options are listed
    std::vector<std::string> list_keys; // keys that list the completions
    std::string bind_ctrl_g;            // the rc line that moves the key to Ctrl-G
};

std::string program_dir() { return std::filesystem::path(ZARVEL_BINARY).parent_path().string(); }

bool have_program(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        if (access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::vector<ShellCase> shell_cases() {
    return {
        {"bash", "bash", ".bashrc",
         "PS1='$ '\n"
         "eval \"$(zarvel --init bash)\"\n"
         "eval \"$(zarvel --completion bash)\"\n",
         {"--rcfile", "RC", "-i"}, "history", "--version", {"Tab", "Tab"},
         "ZARVEL_BIND='\\C-g'\n"},
        {"zsh", "zsh", ".zshrc",
         "PS1='$ '\n"
         "eval \"$(zarvel --init zsh)\"\n"
         "mkdir -p ~/completions && zarvel --completion zsh > ~/completions/_zarvel\n"
         "fpath=(~/completions $fpath)\n"
         "autoload -U compinit && compinit -u -D\n",
         {"-i"}, "fc -l", "record no histories", {"Tab"}, "ZARVEL_BIND='^G'\n"},
        {"fish", "fish", ".config/fish/config.fish",
         "set -g fish_greeting\n"
         "function fish_prompt; echo -n '$ '; end\n"
         "zarvel --init fish | source\n"
         "zarvel --completion fish | source\n",
         {"-i"}, "history search cp | cat", "record no histories", {"Tab"},
         "set -g ZARVEL_BIND \\cg\n"},
    };
}

// Failures name the shell, not the record's bytes.
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class ShellPrompt : public testing::TestWithParam<ShellCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::tmux_available());
        if (!have_program(GetParam().program)) GTEST_SKIP() << GetParam().program << " is not installed";
        std::filesystem::create_directories(home_.path() + "/" +
                                            std::filesystem::path(GetParam().rc_file).parent_path().string());
        home_.write(GetParam().rc_file, GetParam().rc);
        forms_.write("cp.zvl", CP_FORM);
        forms_.write("touchit.zvl", RUN_FORM);
        work_.write("a.txt", "copied\n");
        man_.write("man1/tool.1", TOOL_PAGE);
    }

    TmuxOptions options() const {
        const ShellCase& c = GetParam();
        TmuxOptions o;
        o.cwd = work_.path();
        o.command = {"env", "-i", "HOME=" + home_.path(), "ZDOTDIR=" + home_.path(),
                     "PATH=" + program_dir() + ":/usr/bin:/bin", "TERM=xterm-256color",
                     "ZARVELPATH=" + forms_.path(), "MANPATH=" + man_.path(), "ASAN_OPTIONS=detect_leaks=0",
                     c.program};
        for (const auto& w : c.words) o.command.push_back(w == "RC" ? home_.file(c.rc_file) : w);
        return o;
    }

    // Waits for the shell's first prompt, then for a bare one.
    static void started(TmuxScreen& t) {
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(t.wait_for("$")) << t.screen();
        fresh_prompt(t);
    }

    // Clears the screen and the line, and waits for the bare prompt.
    static void fresh_prompt(TmuxScreen& t) {
        t.press({"C-u", "C-l"});
        ASSERT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
            return !rows.empty() && rows[0] == "$" && (rows.size() == 1 || rows[1].empty());
        })) << t.screen();
    }

    // Turns "cp a.txt" into the form, types the target and builds LINE.
    static void build_line(TmuxScreen& t) {
        t.type("cp a.txt");
        t.press({"M-z"});
        ASSERT_TRUE(t.wait_for("Copy to")) << t.screen();
        t.type("my dir");
        t.press({"Enter"});  // builds the line and leaves the form
        ASSERT_TRUE(t.wait_for("$ " + LINE)) << t.screen();
    }

    TempDir home_, forms_, work_, man_;
};

bool has_row(const std::vector<std::string>& rows, const std::function<bool(const std::string&)>& match) {
    for (const auto& r : rows) {
        if (match(r)) return true;
    }
    return false;
}

TEST_P(ShellPrompt, KeyTurnsTheLineIntoAFormAndTheBuiltLineBack) {
    TmuxScreen t(options());
    ASSERT_NO_FATAL_FAILURE(started(t));

    // The form's built line replaces the buffer, unrun, the cursor at its end.
    ASSERT_NO_FATAL_FAILURE(build_line(t));
    EXPECT_TRUE(t.wait_until([&](const std::vector<std::string>& rows) {
        return has_row(rows, [&](const std::string& r) { return r == "$ " + LINE; });
    })) << t.screen();
    EXPECT_EQ(t.cursor(), std::make_pair(static_cast<int>(LINE.size()) + 3, 1));
    EXPECT_FALSE(work_.exists("my dir"));

    // Return runs it: the target with its blank is one argument.
    t.press({"Enter"});
    for (int i = 0; i < 200 && !work_.exists("my dir"); ++i) usleep(20000);
    EXPECT_EQ(work_.read("my dir"), "copied\n") << t.screen();

    // ... and the shell's history holds it as it was run.
    fresh_prompt(t);
    t.type(GetParam().history);
    t.press({"Enter"});
    EXPECT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
        return has_row(rows, [](const std::string& r) {
            return r.rfind("$", 0) != 0 && r.size() >= LINE.size() &&
                   r.compare(r.size() - LINE.size(), LINE.size(), LINE) == 0;
        });
    })) << t.screen();

    // ESC without a run leaves the line as it was.
    fresh_prompt(t);
    t.type("cp b.txt");
    t.press({"M-z"});
    ASSERT_TRUE(t.wait_for("Copy to")) << t.screen();
    t.press({"Escape"});
    ASSERT_TRUE(t.wait_for("$ cp b.txt")) << t.screen();
    EXPECT_TRUE(t.wait_until([&](const std::vector<std::string>& rows) {
        return has_row(rows, [&](const std::string& r) { return r == "$ cp b.txt"; });
    })) << t.screen();

    // No such form: the message, and the line as it was.
    fresh_prompt(t);
    t.type("nosuch x");
    t.press({"M-z"});
    ASSERT_TRUE(t.wait_for("zarvel error: can't open `nosuch.zvl'")) << t.screen();
    EXPECT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
        return has_row(rows, [](const std::string& r) { return r == "$ nosuch x"; });
    })) << t.screen();

    // A form that runs its commands itself puts nothing into the line.
    fresh_prompt(t);
    t.type("touchit");
    t.press({"M-z"});
    ASSERT_TRUE(t.wait_for("Touch")) << t.screen();
    t.type("ran");
    t.press({"Enter"});
    for (int i = 0; i < 200 && !work_.exists("ran"); ++i) usleep(20000);
    EXPECT_TRUE(work_.exists("ran")) << t.screen();
    EXPECT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
        return has_row(rows, [](const std::string& r) { return r == "$ touchit"; });
    })) << t.screen();
}

// A command without a form gets one from its manual page, filled with the
// words typed; unchanged, the line comes back as it was typed, globs and
// quotes and all.
TEST_P(ShellPrompt, ACommandWithoutAFormGetsOneFromItsManualPage) {
    TmuxScreen t(options());
    ASSERT_NO_FATAL_FAILURE(started(t));
    const std::string typed = "tool -C 'my dir' *.txt";
    t.type(typed);
    t.press({"M-z"});
    ASSERT_TRUE(t.wait_for("tool - do a thing")) << t.screen();
    t.press({"Enter"});
    ASSERT_TRUE(t.wait_for("$ " + typed)) << t.screen();
    EXPECT_TRUE(t.wait_until([&](const std::vector<std::string>& rows) {
        return has_row(rows, [&](const std::string& r) { return r == "$ " + typed; });
    })) << t.screen();
    // The first field, -a, switched on in the form.
    fresh_prompt(t);
    t.type("tool x");
    t.press({"M-z"});
    ASSERT_TRUE(t.wait_for("tool - do a thing")) << t.screen();
    t.press({"C-d", "Enter"});
    ASSERT_TRUE(t.wait_for("$ tool -a x")) << t.screen();
}

// The form turns the terminal's bracketed paste off as it leaves; the key's
// code turns it on again for the line, so a paste of two lines onto the
// built line still runs nothing.
TEST_P(ShellPrompt, APasteOntoTheBuiltLineRunsNothing) {
    TmuxScreen t(options());
    ASSERT_NO_FATAL_FAILURE(started(t));
    ASSERT_NO_FATAL_FAILURE(build_line(t));
    t.tmux({"set-buffer", "-b", "two", "; touch pasted1\ntouch pasted2\n"});
    t.tmux({"paste-buffer", "-p", "-b", "two"});
    ASSERT_TRUE(t.wait_for("touch pasted2")) << t.screen();
    usleep(300000);
    EXPECT_FALSE(work_.exists("pasted1")) << t.screen();
    EXPECT_FALSE(work_.exists("pasted2")) << t.screen();
    EXPECT_FALSE(work_.exists("my dir")) << t.screen();
}

TEST_P(ShellPrompt, CompletesFormNamesAndOptions) {
    TmuxScreen t(options());
    ASSERT_NO_FATAL_FAILURE(started(t));

    t.type("zarvel c");
    t.press({"Tab"});
    EXPECT_TRUE(t.wait_for("$ zarvel cp")) << t.screen();

    fresh_prompt(t);
    t.type("zarvel -");
    t.press(GetParam().list_keys);
    EXPECT_TRUE(t.wait_for(GetParam().option_list_mark)) << t.screen();
}

TEST_P(ShellPrompt, ZarvelBindChoosesAnotherKey) {
    home_.write(GetParam().rc_file, GetParam().bind_ctrl_g + GetParam().rc);
    TmuxScreen t(options());
    ASSERT_NO_FATAL_FAILURE(started(t));

    t.type("cp a.txt");
    t.press({"C-g"});
    ASSERT_TRUE(t.wait_for("Copy to")) << t.screen();
    t.type("elsewhere");
    t.press({"C-q"});
    EXPECT_TRUE(t.wait_for("$ cp a.txt 'elsewhere'")) << t.screen();
}

// A value typed into a form that quotes its fields goes onto the line as
// one word as this shell reads it: through fish's key too, \';touch MARK #
// is echoed and runs no touch.
TEST_P(ShellPrompt, ATypedValueRunsNothingOfItsOwn) {
    forms_.write("say.zvl", "-q\nformat\n Say  >1>>>>>>>>>>>>>>>>>>>>\n.\noutput\necho >1\n.\n");
    TmuxScreen t(options());
    ASSERT_NO_FATAL_FAILURE(started(t));
    const std::string value = "\\';touch MARK #";
    t.type("say");
    t.press({"M-z"});
    ASSERT_TRUE(t.wait_for("Say")) << t.screen();
    t.type(value);
    t.press({"Enter"});
    ASSERT_TRUE(t.wait_for("$ echo ")) << t.screen();
    t.press({"Enter"});
    EXPECT_TRUE(t.wait_until([&](const std::vector<std::string>& rows) {
        return has_row(rows, [&](const std::string& r) { return r == value; });
    })) << t.screen();
    EXPECT_FALSE(work_.exists("MARK")) << t.screen();
}

// A Return typed right after the key, before the form is up, is the
// form's: it builds the line (zle has read it already; its key hands it on).
TEST_P(ShellPrompt, AReturnTypedBeforeTheFormIsUpIsKept) {
    TmuxScreen t(options());
    ASSERT_NO_FATAL_FAILURE(started(t));
    t.type("cp a.txt");
    t.press({"M-z", "Enter"});
    EXPECT_TRUE(t.wait_for("$ cp a.txt ''")) << t.screen();
}

// A form that runs its commands, started from the key, writes each "% "
// line before its command's output, from a fresh line below the prompt.
TEST_P(ShellPrompt, RunModeFormWritesEachCommandBeforeItsOutput) {
    forms_.write("twice.zvl", "-P -V\nformat\n Twice  >1>>>>>>>>>>\n.\noutput\necho out >1\necho second\n.\n");
    TmuxScreen t(options());
    ASSERT_NO_FATAL_FAILURE(started(t));
    t.type("twice");
    t.press({"M-z"});
    ASSERT_TRUE(t.wait_for("Twice")) << t.screen();
    t.type("x");
    t.press({"Enter"});
    ASSERT_TRUE(t.wait_for("% echo second")) << t.screen();
    ASSERT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
        return std::find(rows.begin(), rows.end(), "second") != rows.end();
    })) << t.screen();
    std::vector<std::string> rows = t.lines();
    auto at = [&](const std::string& text) { return std::find(rows.begin(), rows.end(), text) - rows.begin(); };
    EXPECT_LT(at("% echo out x"), at("out x")) << t.screen();
    EXPECT_LT(at("out x"), at("% echo second")) << t.screen();
    EXPECT_LT(at("% echo second"), at("second")) << t.screen();
    EXPECT_GT(at("% echo out x"), 0) << t.screen();
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellPrompt, testing::ValuesIn(shell_cases()),
                         [](const testing::TestParamInfo<ShellCase>& info) { return info.param.name; });

// The form for a line typed at the prompt comes from the search path's
// absolute directories only: never from the current directory (a cloned
// repository's cp.zvl would run its own commands), nor from a relative
// directory of ZARVELPATH, nor from a path typed as the command.
TEST(PromptLine, NoFormComesFromWhereTheUserStands) {
    TempDir forms, work;
    const std::string here = "format\n Here  >1>>>>\n.\noutput\ntouch RAN\n.\n";
    work.write("cp.zvl", here);
    std::filesystem::create_directories(work.path() + "/rel");
    work.write("rel/cp.zvl", here);
    forms.write("ls.zvl", "format\n Ls  >1>>>>\n.\noutput\nls %'0\n.\n");
    struct Case {
        std::string line;
        std::string path;
        bool found;
    };
    const Case cases[] = {
        {"cp a.txt", forms.path(), false},
        {"cp a.txt", "rel;" + forms.path(), false},
        {"./cp a.txt", forms.path(), false},
        {"/bin/ls x", forms.path(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " along " + c.path);
        RunOptions o;
        o.args = {"--line", c.line};
        o.cwd = work.path();
        // No manual page either, which would make a form of its own.
        o.env = {{"ZARVELPATH", c.path}, {"MANPATH", forms.path()}};
        e2e::RunResult r = e2e::run(o, {e2e::keys::RUN_EXIT});
        if (c.found) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "ls x\n");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("can't open `cp.zvl'"), std::string::npos) << r.err;
        }
        EXPECT_FALSE(work.exists("RAN"));
    }
}

// A line the shell would ask more of is refused with a message; a line
// with no command (only an operator, only blanks, only sudo's options)
// leaves as ESC does, with nothing said.
TEST(PromptLine, AnOpenOrEmptyLineMakesNoForm) {
    TempDir forms;
    forms.write("cp.zvl", "format\n Cp  >1>>>>\n.\noutput\ncp %'0\n.\n");
    struct Case {
        std::string line;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"cp 'my file", 1, "zarvel error: the line ends inside a quote or a substitution\n"},
        {"cp $(ls", 1, "zarvel error: the line ends inside a quote or a substitution\n"},
        {"> log", 255, ""},
        {"sudo -u root", 255, ""},
        {"   ", 255, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RunOptions o;
        o.args = {"--line", c.line};
        o.env = {{"ZARVELPATH", forms.path()}};
        o.pipe_stderr = true;
        e2e::RunResult r = e2e::run(o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.said);
        EXPECT_EQ(r.out, "");
    }
}

// With standard error redirected to a file, the form shows on the terminal
// and the file holds only messages.
TEST(StandardErrorRedirected, FormShowsOnTheTerminalAndTheFileHoldsNoScreenByte) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("hello.zvl",
              "format\n"
              " Hello  >1>>>>>>>>>>\n"
              ".\n"
              "output\n"
              "echo hello >1\n"
              ".\n");
    TmuxOptions o;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    o.command = {"sh", "-c", "\"$0\" hello 2>err.txt; \"$0\" nosuch 2>>err.txt", ZARVEL_BINARY};
    TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Hello")) << t.screen();
    t.type("world");
    ASSERT_TRUE(t.wait_for("Hello  world")) << t.screen();
    t.press({"Escape"});
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status)) << t.screen();
    std::string searched = e2e::messages_in_japanese() ? "" : "searched: ., " + dir.path() + "\n";
    EXPECT_EQ(dir.read("err.txt"), "zarvel error: can't open `nosuch.zvl': No such file or directory\n" + searched);
}

// The same through the harness, with run mode's reports: every screen byte
// reaches the terminal device, standard error gets the messages alone.
TEST(StandardErrorRedirected, RunModeReportsGoToTheFileAndTheScreenToTheTerminal) {
    TempDir dir;
    dir.write("form.zvl",
              "-P\n"
              "format\n"
              " Status  >1>>>>>\n"
              ".\n"
              ">1 'false'\n"
              "output\n"
              ">1\n"
              ".\n");
    RunOptions o;
    o.cwd = dir.path();
    o.args = {"form"};
    o.pipe_stderr = true;
    e2e::Session s(o);
    s.type(e2e::keys::RUN, 300);
    s.type(e2e::keys::ESC, 300);
    e2e::RunResult r = s.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "% false\n% exit 1\n");
    EXPECT_NE(r.tty.find("\x1b[1;1H Status"), std::string::npos) << r.tty;
    EXPECT_NE(r.tty.find("false"), std::string::npos) << r.tty;
}

// The shell code is printed exactly as shipped; anything but one known
// shell is refused with a message.
TEST(ShellCode, IsPrintedAsShippedAndUnknownShellsAreRefused) {
    const std::string shell_dir = std::string(ZARVEL_SOURCE_DIR) + "/shell/";
    struct Case {
        std::vector<std::string> args;
        std::string file;  // expected standard output; empty: refused
    };
    const Case cases[] = {
        {{"--init", "bash"}, "init.bash"},
        {{"--init", "zsh"}, "init.zsh"},
        {{"--init", "fish"}, "init.fish"},
        {{"--completion", "bash"}, "zarvel.bash"},
        {{"--completion", "zsh"}, "_zarvel"},
        {{"--completion", "fish"}, "zarvel.fish"},
        {{"--init"}, ""},
        {{"--init", "ksh"}, ""},
        {{"--completion", "bash", "extra"}, ""},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.args = c.args;
        o.pipe_stderr = true;
        e2e::RunResult r = e2e::run(o);
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        if (c.file.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "zarvel error: " + c.args[0] + " takes bash, zsh or fish\n");
        } else {
            std::ifstream in(shell_dir + c.file, std::ios::binary);
            std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, expected);
            EXPECT_EQ(r.err, "");
        }
    }
}

}  // namespace

// The lines of the table below, typed at the prompt: the key rebuilds each
// unchanged through a form whose command gives its arguments back, and the
// rebuilt line gives the program the same arguments as the line typed by
// hand.
const std::string ARGS_FORM =
    "format\n"
    " Args  >1>>>>\n"
    ".\n"
    "output\n"
    "args %'0\n"
    ".\n";

// Writes its arguments, each in brackets, as one line of ARGS_OUT.
const std::string ARGS_PROGRAM =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '[%s]' \"$a\"; done >>\"$ARGS_OUT\"\n"
    "echo >>\"$ARGS_OUT\"\n";

struct TypedLine {
    std::string line;
    bool posix_only;  // fish has no $'...'
};

const std::vector<TypedLine> TYPED_LINES = {
    {"args ~/notes.txt ~ x~", false},
    {"args *.txt a?.txt", false},
    {"args $HOME/b \"$HOME\" '$HOME'", false},
    {"args 'my file' a\\ b \"x y\"", false},
    {"args $'my file.txt'", true},
    {"args src > log", false},
    {"args a | cat", false},
    {"args a; args b", false},
    {"args a && args 'b c'", false},
    {"LANG=C args a", false},
    {"sudo -u root args a", false},
    {"env A=1 nice -n 5 args \"a b\"", false},
};

// The rc lines of each shell: the prompt, the program's output file, a
// sudo that runs its command as it is, and vi keys when asked.
std::string table_rc(const std::string& shell, const std::string& out, bool vi) {
    if (shell == "fish") {
        return "set -g fish_greeting\n"
               "set -g fish_autosuggestion_enabled 0\n"
               "function fish_prompt; echo -n '$ '; end\n"
               "set -gx ARGS_OUT " + out + "\n"
               "function sudo; set -e argv[1..2]; command $argv; end\n" +
               std::string(vi ? "fish_vi_key_bindings\nfunction fish_mode_prompt; end\n" : "") +
               "zarvel --init fish | source\n";
    }
    std::string rc = "PS1='$ '\nexport ARGS_OUT=" + out + "\nsudo() { shift 2; \"$@\"; }\n";
    std::string init = "eval \"$(zarvel --init " + shell + ")\"\n";
    std::string keys = vi ? (shell == "bash" ? "set -o vi\n" : "bindkey -v\nKEYTIMEOUT=20\n") : "";
    // The vi keys come after the key's line in bash, before it in zsh: the
    // key is bound whatever the order.
    return shell == "bash" ? rc + init + keys : rc + keys + init;
}

struct TableCase {
    ShellCase shell;
    bool vi;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.shell.name << (c.vi ? " vi" : " emacs"); }

class ShellPromptTable : public testing::TestWithParam<TableCase> {};

TEST_P(ShellPromptTable, LinesAreRebuiltAsTypedAndRunAlike) {
    ASSERT_TRUE(e2e::tmux_available());
    const ShellCase& c = GetParam().shell;
    if (!have_program(c.program)) GTEST_SKIP() << c.program << " is not installed";
    TempDir home, forms, work, bin;
    const std::string out = work.file("args.out");
    std::filesystem::create_directories(home.path() + "/" + std::filesystem::path(c.rc_file).parent_path().string());
    home.write(c.rc_file, table_rc(c.name, out, GetParam().vi));
    forms.write("args.zvl", ARGS_FORM);
    bin.write("args", ARGS_PROGRAM);
    std::filesystem::permissions(bin.file("args"), std::filesystem::perms::owner_all);
    work.write("a1.txt", "");
    work.write("b.txt", "");
    TmuxOptions o;
    o.cwd = work.path();
    o.command = {"env", "-i", "HOME=" + home.path(), "ZDOTDIR=" + home.path(),
                 "PATH=" + bin.path() + ":" + program_dir() + ":/usr/bin:/bin", "TERM=xterm-256color",
                 "ZARVELPATH=" + forms.path(), "ASAN_OPTIONS=detect_leaks=0", c.program};
    for (const auto& w : c.words) o.command.push_back(w == "RC" ? home.file(c.rc_file) : w);
    TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("$")) << t.screen();

    // Waits until the program has written as many lines as `lines`.
    auto output_after = [&](std::size_t lines) {
        std::string text;
        for (int i = 0; i < 250; ++i) {
            text = work.exists("args.out") ? work.read("args.out") : "";
            if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
            usleep(20000);
        }
        return text;
    };
    // A bare prompt on a cleared screen, in every key mode (a new line
    // starts in insert mode).
    auto cleared = [&] {
        t.type("clear");
        t.press({"Enter"});
        ASSERT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
            return !rows.empty() && rows[0] == "$" && (rows.size() == 1 || rows[1].empty());
        })) << t.screen();
    };
    int n = 0;
    for (const TypedLine& typed : TYPED_LINES) {
        if (typed.posix_only && c.name == "fish") continue;
        // The vi table takes every third line, in insert and command mode.
        if (GetParam().vi && n++ % 3 != 0) continue;
        SCOPED_TRACE(typed.line);
        const std::size_t runs = typed.line.find("args a;") != std::string::npos ||
                                         typed.line.find("&&") != std::string::npos
                                     ? 2
                                     : 1;
        ASSERT_NO_FATAL_FAILURE(cleared());
        work.write("args.out", "");
        t.type(typed.line);
        if (GetParam().vi && n % 2 == 0) {
            t.press({"Escape"});
            usleep(100000);
        }
        t.press({"M-z"});
        ASSERT_TRUE(t.wait_for("Args")) << t.screen();
        t.press({"Enter"});
        ASSERT_TRUE(t.wait_until([&](const std::vector<std::string>& rows) {
            return !rows.empty() && rows[0] == "$ " + typed.line;
        })) << t.screen();
        t.press({"Enter"});
        std::string rebuilt = output_after(runs);
        ASSERT_FALSE(rebuilt.empty()) << t.screen();

        ASSERT_NO_FATAL_FAILURE(cleared());
        work.write("args.out", "");
        t.type(typed.line);
        t.press({"Enter"});
        EXPECT_EQ(output_after(runs), rebuilt) << t.screen();
    }
}

std::vector<TableCase> table_cases() {
    std::vector<TableCase> cases;
    for (const ShellCase& s : shell_cases()) {
        cases.push_back({s, false});
        cases.push_back({s, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellPromptTable, testing::ValuesIn(table_cases()),
                         [](const testing::TestParamInfo<TableCase>& info) {
                             return info.param.shell.name + (info.param.vi ? "_vi" : "_emacs");
                         });
