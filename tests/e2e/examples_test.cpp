// The forms of examples/: each one reads cleanly, and a typed run builds the
// command line it promises in its header.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;

const std::string EXAMPLES = std::string(ZARVEL_FIXTURES) + "/../../examples";

// Runs an example found along the search path, with `dir` as the current
// and the home directory (the forms keep their histories under HOME).
RunResult run_example(const TempDir& dir, const std::vector<std::string>& args,
                      const std::vector<std::string>& keys) {
    RunOptions o;
    o.args = args;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", EXAMPLES}, {"HOME", dir.path()}};
    return e2e::run(o, keys);
}

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &t);
    return text;
}

}  // namespace

class E2eExamples : public ::testing::TestWithParam<std::string> {};

// The UTF-8 Japanese form reads cleanly in the C locale too: its
// multi-byte text is taken byte by byte, its command text is ASCII.
TEST_P(E2eExamples, ReadCleanly) {
    TempDir dir;
    RunResult r = run_example(dir, {"-D", GetParam(), "a.txt"}, {});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(e2e::is_debug_report(r.err)) << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Gallery, E2eExamples,
                         ::testing::Values("cp", "grep", "find", "tar", "ssh", "rsync-ja", "ls", "sort"),
                         [](const auto& info) {
                             std::string name;
                             for (char c : info.param) name += c == '-' ? '_' : c;
                             return name;
                         });

TEST(E2eExamplesTyped, CopyFormChoosesByInitialAndReplacesTheNumber) {
    TempDir dir;
    RunResult r = run_example(dir, {"cp", "a.txt"},
                              {"/tmp/dest", NEXT, "k", NEXT, "7", "5", "5", RUN, ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "install -m 755 -p -- a.txt /tmp/dest && echo copied a.txt to /tmp/dest on " + today() + "\n");
    // The history lies under HOME, for the next start.
    EXPECT_NE(dir.read(".zarvel-cp.his").find("\t\"/tmp/dest\"\n"), std::string::npos);
}

// The shell that evaluates what the form wrote copies a file whose name
// has a blank into a directory whose name has a quote, and says so.
TEST(E2eExamplesTyped, CopyFormQuotesWhatTheShellWouldSplit) {
    TempDir dir;
    dir.write("my file.txt", "content\n");
    ASSERT_EQ(std::system(("mkdir \"" + dir.file("it's here") + "\"").c_str()), 0);
    RunResult r = run_example(dir, {"cp", "my file.txt"}, {"it's here", RUN_EXIT});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string script = "cd '" + dir.path() + "' && eval \"$(cat out.sh)\"";
    dir.write("out.sh", r.out);
    FILE* p = popen(script.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char said[256] = "";
    std::size_t n = std::fread(said, 1, sizeof said - 1, p);
    said[n] = '\0';
    EXPECT_EQ(pclose(p), 0) << r.out;
    EXPECT_EQ(std::string(said), "copied my file.txt to it's here on " + today() + "\n");
    EXPECT_EQ(dir.read("it's here/my file.txt"), "content\n") << r.out;
}

// A file whose name begins with - is a file to install and to tar (--
// ends their options); the copy's message comes only after a copy that
// worked, and names even a file called -n; the words typed into tar's
// "more files" are each one file, and nothing in them runs.
TEST(E2eExamplesTyped, FileOperandsStayFilesAndOnlyASuccessIsSaid) {
    TempDir dir;
    dir.write("-rf.txt", "content\n");
    dir.write("-n", "content\n");
    ASSERT_EQ(std::system(("mkdir '" + dir.file("dest") + "'").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> keys;
        std::string said;  // what the shell prints running the built lines
    };
    const Case cases[] = {
        {{"cp", "-rf.txt"}, {"dest", RUN_EXIT}, "copied -rf.txt to dest on " + today() + "\n"},
        {{"cp", "-n"}, {"dest", RUN_EXIT}, "copied -n to dest on " + today() + "\n"},
        {{"cp", "-rf.txt"}, {"nowhere/x", RUN_EXIT}, ""},
        {{"tar", "-rf.txt"}, {NEXT, "t.tar", NEXT, NEXT, NEXT, "'my file' $(touch Pa)", RUN_EXIT}, ""},
    };
    dir.write("my file", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.keys[c.keys.size() - 2]);
        RunResult r = run_example(dir, c.args, c.keys);
        ASSERT_EQ(r.status, 0) << r.err;
        dir.write("out.sh", r.out);
        std::string script = "cd '" + dir.path() + "' && . ./out.sh 2>/dev/null";
        FILE* p = popen(script.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char said[256] = "";
        std::size_t n = std::fread(said, 1, sizeof said - 1, p);
        said[n] = '\0';
        pclose(p);
        EXPECT_EQ(std::string(said), c.said) << r.out;
    }
    EXPECT_EQ(dir.read("dest/-rf.txt"), "content\n");
    EXPECT_FALSE(dir.exists("Pa"));
    FILE* list = popen(("tar -tf '" + dir.file("t.tar") + "'").c_str(), "r");
    ASSERT_NE(list, nullptr);
    char names[256] = "";
    std::size_t n = std::fread(names, 1, sizeof names - 1, list);
    names[n] = '\0';
    pclose(list);
    EXPECT_EQ(std::string(names), "-rf.txt\nmy file\n");
}

// Every form with a field for a path completes file names on Tab; the
// kill list's paste is on ^T there.
TEST(E2eExamplesTyped, PathFieldsCompleteFileNamesOnTab) {
    const std::string TAB = "\t";
    const std::string CUT = "\x19", PASTE = "\x14";  // ^Y, ^T
    struct {
        std::vector<std::string> args;
        std::vector<std::string> keys;
        std::string line;
    } cases[] = {
        {{"cp", "a.txt"}, {"tar", TAB, RUN, ESC}, "install -m 644  -- a.txt targets/ && echo copied a.txt to targets/ on " + today() + "\n"},
        {{"find"}, {CLEAR, "tar", TAB, "ins", TAB, RUN, ESC}, "find targets/inside -maxdepth 10 -name '*' -print\n"},
        {{"rsync-ja"}, {CLEAR, "tar", TAB, RUN, ESC}, "rsync -a   -- targets/ /backup\n"},
        {{"tar"}, {NEXT, CUT, "tar", TAB, NEXT, NEXT, NEXT, PASTE, RUN, ESC}, "tar -czf targets/ --  backup.tar.gz\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir;
        dir.write("targets/inside", "x");
        RunResult r = run_example(dir, c.args, c.keys);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.line);  // the first command line
    }
}

TEST(E2eExamplesTyped, GrepFormRunsGrep) {
    TempDir dir;
    dir.write("notes.txt", "alpha\nthe needle here\n");
    // The output stays until a key (the blank) brings the form back.
    RunResult r = run_example(dir, {"grep"}, {"NEEDLE", NEXT, NEXT, "i", NEXT, "f", RUN, " ", ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("% grep -r -i -l -e NEEDLE -- .\n" + e2e::shipped_message(301) + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "./notes.txt\n");
}

TEST(E2eExamplesTyped, FindFormBuildsItsTests) {
    TempDir dir;
    RunResult r = run_example(
        dir, {"find"}, {NEXT, CLEAR, "*.txt", NEXT, "f", NEXT, "w", NEXT, "3", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "find . -maxdepth 3 -type f -mtime -7 -name '*.txt' -print\n");
}

// The generated forms build only the options that were set.
TEST(E2eExamplesTyped, GeneratedFormsBuildTheOptionsSet) {
    TempDir dir;
    // sort: -n on (field 4), a key (field 7), a file (field 14).
    RunResult r = run_example(dir, {"sort"}, {NEXT, NEXT, NEXT, CHOICE_RIGHT, NEXT, NEXT, NEXT, "2,2", NEXT, NEXT, NEXT,
                                              NEXT, NEXT, NEXT, NEXT, "data.txt", RUN_EXIT});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "sort -n --key=2,2 -- data.txt\n");
    r = run_example(dir, {"ls"}, {RUN_EXIT});
    EXPECT_EQ(r.out, "ls\n");
    // ls: the first of the values the page lists for --color.
    r = run_example(dir, {"ls"}, {NEXT, NEXT, CHOICE_RIGHT, RUN_EXIT});
    EXPECT_EQ(r.out, "ls --color=always\n");
}

TEST(E2eExamplesTyped, FindFormLeavesOutTheTestsLeftEmpty) {
    TempDir dir;
    RunResult r = run_example(dir, {"find"}, {NEXT, CLEAR, NEXT, NEXT, NEXT, CLEAR, RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "find . -print\n");
}

TEST(E2eExamplesTyped, TarFormJoinsItsLettersAndTheArguments) {
    TempDir dir;
    RunResult r = run_example(dir, {"tar", "a", "b"}, {NEXT, NEXT, "x", NEXT, "y", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "tar -cJvf backup.tar.gz -- a b \n");
}

TEST(E2eExamplesTyped, SshFormOffersItsHostsAgain) {
    TempDir dir;
    RunResult first = run_example(dir, {"ssh"}, {"me@Host.example.org", RUN_EXIT});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "ssh -p 22 -- me@Host.example.org\n");
    RunResult again = run_example(dir, {"ssh"}, {HIST_FORWARD, NEXT, NEXT, "f", RUN_EXIT});
    EXPECT_EQ(again.out, "sftp -P 22 -- me@Host.example.org\n");
    // The typed start completes from the history, case folded.
    RunResult typed = run_example(dir, {"ssh"}, {"ME@h", HIST_FORWARD, NEXT, "2", "2", "2", RUN_EXIT});
    EXPECT_EQ(typed.out, "ssh -p 222 -- me@Host.example.org\n");
}

TEST(E2eExamplesTyped, JapaneseFormBuildsItsCommandInTheCLocale) {
    TempDir dir;
    RunResult r = run_example(dir, {"rsync-ja"}, {NEXT, NEXT, CHOICE_RIGHT, RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "rsync -a --delete  -- ./ /backup\n");
}

// A field that holds its default: the first character typed replaces it,
// a cursor key first keeps it, and the cursor starts after it, so that
// typing then goes on from its end.
TEST(E2eExamplesTyped, TypingReplacesAnUntouchedDefaultAndGoesOnAfterACursorKey) {
    struct {
        std::vector<std::string> args;
        std::vector<std::string> keys;
        std::string line;
    } cases[] = {
        {{"find"}, {"src", NEXT, "*.txt", RUN_EXIT}, "find src -maxdepth 10 -name '*.txt' -print\n"},
        {{"find"}, {RIGHT, "/src", NEXT, RIGHT, ".txt", RUN_EXIT}, "find ./src -maxdepth 10 -name '*.txt' -print\n"},
        // Back in a field whose default is still untouched, typing replaces it.
        {{"find"}, {NEXT, UP, "src", RUN_EXIT}, "find src -maxdepth 10 -name '*' -print\n"},
        {{"grep"}, {"x", NEXT, "src", RUN_EXIT}, "% grep -r  -n -e x -- src\n"},
        {{"rsync-ja"}, {"src/", NEXT, RIGHT, "/daily", RUN_EXIT}, "rsync -a   -- src/ /backup/daily\n"},
        {{"tar", "a"}, {NEXT, "my.tar", RUN_EXIT}, "tar -czf my.tar -- a \n"},
        {{"tar", "a"}, {NEXT, RIGHT, ".1", RUN_EXIT}, "tar -czf backup.tar.gz.1 -- a \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        RunResult r = run_example(dir, c.args, c.keys);
        EXPECT_EQ(r.status, 0);
        // grep runs its command: the line is the one it echoes.
        const std::string& said = c.args[0] == "grep" ? r.err : r.out;
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
    }
}

// An empty source stays an empty argument, which rsync refuses: never the
// root directory, which --delete would make the backup's image of.
TEST(E2eExamplesTyped, RsyncFormNeverMakesAnEmptySourceTheRoot) {
    TempDir dir;
    // The source is needed: the run is refused, and nothing goes out.
    RunResult r = run_example(dir, {"rsync-ja"}, {CLEAR, RUN_EXIT, ESC});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
}

// A session left without a run writes each form's history file back byte
// for byte, also when its histories are full: the saved strings are newer
// than the form's own, so the limit drops none of them.
TEST(E2eExamplesHistory, LeavingWithoutARunKeepsTheHistoryFile) {
    struct {
        const char* form;
        std::vector<std::pair<int, int>> fields;  // text field, entries saved (its limit)
    } cases[] = {
        {"cp", {{1, 20}}},        {"find", {{1, 30}, {2, 30}}},     {"grep", {{1, 30}, {2, 30}}},
        {"ssh", {{1, 50}}},       {"tar", {{2, 30}, {5, 30}}},      {"rsync-ja", {{1, 30}, {2, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        TempDir dir;
        std::string saved;
        for (const auto& [field, entries] : c.fields) {
            saved += ">" + std::to_string(field) + "h";
            for (int i = 1; i <= entries; ++i) saved += "\t\"/srv/v" + std::to_string(field) + "-" + std::to_string(i) + "\"\n";
            saved += "\n";
        }
        const std::string file = std::string(".zarvel-") + c.form + ".his";
        dir.write(file, saved);
        RunResult r = run_example(dir, {c.form, "a.txt"}, {ESC});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(dir.read(file), saved);
    }
}

// ---- what a person sees: the highlight of the gallery's forms

namespace {

// The text of a row captured with its attributes (capture-pane -e), split
// into what is shown in reverse video and what is underlined only.
struct Marked {
    std::vector<std::string> reversed;    // one entry per run of reversed text
    std::vector<std::string> underlined;  // one entry per run, reverse off
};

Marked marked_runs(const std::string& row) {
    Marked m;
    bool reverse = false, underline = false;
    int last = 0;  // 0: plain, 1: reversed, 2: underlined
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
            std::size_t end = row.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
            if (end == std::string::npos) break;
            if (row[end] == 'm') {
                std::string params = row.substr(i + 2, end - i - 2);
                std::size_t start = 0;
                for (;;) {
                    std::size_t semi = params.find(';', start);
                    std::string p = params.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
                    if (p.empty() || p == "0") reverse = underline = false;
                    if (p == "7") reverse = true;
                    if (p == "27") reverse = false;
                    if (p == "4") underline = true;
                    if (p == "24") underline = false;
                    if (semi == std::string::npos) break;
                    start = semi + 1;
                }
            }
            i = end + 1;
            continue;
        }
        int kind = reverse ? 1 : underline ? 2 : 0;
        if (kind == 1) {
            if (last != 1) m.reversed.emplace_back();
            m.reversed.back() += row[i];
        } else if (kind == 2) {
            if (last != 2) m.underlined.emplace_back();
            m.underlined.back() += row[i];
        }
        last = kind;
        ++i;
    }
    return m;
}

// All reversed runs of the screen, top to bottom.
std::vector<std::string> reversed_runs(e2e::TmuxScreen& t, std::vector<std::string>* underlined = nullptr) {
    std::string screen = t.tmux({"capture-pane", "-e", "-p"});
    std::vector<std::string> runs;
    std::size_t start = 0;
    while (start < screen.size()) {
        std::size_t end = screen.find('\n', start);
        if (end == std::string::npos) end = screen.size();
        Marked m = marked_runs(screen.substr(start, end - start));
        runs.insert(runs.end(), m.reversed.begin(), m.reversed.end());
        if (underlined) underlined->insert(underlined->end(), m.underlined.begin(), m.underlined.end());
        start = end + 1;
    }
    return runs;
}

}  // namespace

// Only the current choice of each selection field is in reverse video, and
// the default of the field being edited while the first key typed would
// replace it (find's first field); the other choices and the fields are
// underlined.
TEST(E2eExamplesScreen, OnlyTheCurrentChoiceIsReversed) {
    ASSERT_TRUE(e2e::tmux_available()) << "tmux is needed (./test.sh installs it)";
    struct Case {
        const char* form;
        std::string shown;  // text on the screen once it is painted
        std::vector<std::string> reversed;
    };
    const std::vector<Case> cases = {
        {"cp", "Permissions", {"plain  "}},
        {"grep", "Show", {"exact  ", "lines  "}},
        {"find", "Name", {".", "any  ", "any time  "}},
        {"tar", "Compression", {"create  ", "gzip  ", "no  "}},
        {"ssh", "How", {"shell  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        TempDir dir;
        e2e::TmuxOptions o;
        o.cwd = dir.path();
        o.env = {{"ZARVELPATH", EXAMPLES}, {"HOME", dir.path()}};
        o.args = {c.form, "a.txt"};
        e2e::TmuxScreen t(o);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(t.wait_for(c.shown)) << t.screen();
        std::vector<std::string> underlined;
        EXPECT_EQ(reversed_runs(t, &underlined), c.reversed);
        EXPECT_FALSE(underlined.empty());
        t.press({"Escape"});
        int status = -1;
        EXPECT_TRUE(t.wait_exit(status));
    }
}

TEST(E2eExamplesScreen, TheHighlightFollowsTheChoice) {
    ASSERT_TRUE(e2e::tmux_available()) << "tmux is needed (./test.sh installs it)";
    TempDir dir;
    e2e::TmuxOptions o;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", EXAMPLES}, {"HOME", dir.path()}};
    o.args = {"cp", "a.txt"};
    e2e::TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Permissions"));
    // The directory is needed before the field is left.
    t.type("/tmp");
    t.type(NEXT);
    t.type(CHOICE_RIGHT);
    std::vector<std::string> underlined;
    ASSERT_TRUE(t.wait_until([&](const std::vector<std::string>&) {
        underlined.clear();
        return reversed_runs(t, &underlined) == std::vector<std::string>{"keep times  "};
    })) << t.tmux({"capture-pane", "-e", "-p"});
    bool plain_underlined = false;
    for (const std::string& u : underlined) plain_underlined |= u.find("plain") != std::string::npos;
    EXPECT_TRUE(plain_underlined);
    t.press({"Escape"});
    int status = -1;
    EXPECT_TRUE(t.wait_exit(status));
}

// A default the first character typed would replace shows as selected,
// until a key is acted on; each field with its default untouched shows so
// while it is edited.
TEST(E2eExamplesScreen, AnUntouchedDefaultShowsSelectedUntilAKey) {
    ASSERT_TRUE(e2e::tmux_available()) << "tmux is needed (./test.sh installs it)";
    TempDir dir;
    e2e::TmuxOptions o;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", EXAMPLES}, {"HOME", dir.path()}};
    o.args = {"find"};
    e2e::TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    const std::vector<std::string> choices = {"any  ", "any time  "};
    auto reversed_are = [&t](std::vector<std::string> want) {
        return t.wait_until([&](const std::vector<std::string>&) { return reversed_runs(t) == want; });
    };
    ASSERT_TRUE(t.wait_for("Name"));
    EXPECT_TRUE(reversed_are({".", "any  ", "any time  "})) << t.tmux({"capture-pane", "-e", "-p"});
    t.type(RIGHT);
    EXPECT_TRUE(reversed_are(choices)) << t.tmux({"capture-pane", "-e", "-p"});
    t.type(NEXT);
    EXPECT_TRUE(reversed_are({"*", "any  ", "any time  "})) << t.tmux({"capture-pane", "-e", "-p"});
    t.type("x");
    EXPECT_TRUE(reversed_are(choices)) << t.tmux({"capture-pane", "-e", "-p"});
    t.press({"Escape"});
    int status = -1;
    EXPECT_TRUE(t.wait_exit(status));
}

// ---- the example of zarvel(5), taken from the page itself

namespace {

// The script between ".SH EXAMPLE" and ".fi" of doc/zarvel.5, its roff
// markup taken away.
std::string manual_example() {
    std::ifstream page(std::string(ZARVEL_FIXTURES) + "/../../doc/zarvel.5");
    std::string line, script;
    bool in_example = false, in_script = false;
    while (std::getline(page, line)) {
        if (line == ".SH EXAMPLE") in_example = true;
        if (!in_example) continue;
        if (line == ".nf") {
            in_script = true;
            continue;
        }
        if (line == ".fi") break;
        if (!in_script) continue;
        if (line.rfind(".B ", 0) == 0) {
            line = line.substr(3);
            if (line.size() >= 2 && line.front() == '"') line = line.substr(1, line.size() - 2);
        }
        for (const auto& [roff, text] : std::vector<std::pair<std::string, std::string>>{{"\\(aq", "'"}, {"\\-", "-"}}) {
            for (std::size_t at; (at = line.find(roff)) != std::string::npos;) line.replace(at, roff.size(), text);
        }
        script += line + "\n";
    }
    return script;
}

}  // namespace

// What the page says of its example: the widths of its fields, and the
// command line the keys it lists write.
TEST(E2eManualExample, DoesWhatThePageSays) {
    TempDir dir;
    std::string script = manual_example();
    ASSERT_NE(script.find("output\ninstall"), std::string::npos) << script;
    dir.write("cp.zvl", script);
    RunOptions o;
    o.args = {"cp", "a.txt"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"HOME", dir.path()}};
    RunResult r = e2e::run(o, {"/srv", NEXT, "k", NEXT, "7", "5", "5", RUN, ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "install -m 755 -p a.txt /srv\n");
    // Field 1 takes 28 columns, field 3 four digits.
    std::string long_dir = "/" + std::string(40, 'd');
    r = e2e::run(o, {long_dir, NEXT, NEXT, "1", "2", "3", "4", "5", RUN_EXIT});
    EXPECT_EQ(r.out, "install -m 1234  a.txt " + long_dir.substr(0, 28) + "\n");
    // The run counter is four columns wide, right-aligned: "   1".
    EXPECT_NE(r.err.find("H   1"), std::string::npos);
}
