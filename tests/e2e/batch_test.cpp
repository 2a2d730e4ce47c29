// Forms without a person and values that are checked: --batch, --set,
// answers and record files, JSON, time-outs, the exit statuses, and the
// checks as a person meets them on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using namespace e2e::keys;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;
using e2e::TmuxOptions;
using e2e::TmuxScreen;

// An archive form: a text field that must not be empty, a count in a
// range, a selection; the histories in a file.
const std::string TAR_FORM =
    "-H tar.his\n"
    "format\n"
    " Archive >1>>>>>>>>>>>>>>>>>>  Count >2>>>  Mode >3>>>>>>>>>\n"
    ".\n"
    ">1:name archive\n"
    ">1:required 'an archive name is needed'\n"
    ">2n 5\n"
    ">2:name count\n"
    ">2:range 1 99\n"
    ">3s 'gzip' 'z' 'bzip2' 'j'\n"
    ">3:name mode\n"
    "output\n"
    "tar c>3f >'1 -n >2\n"
    ".\n";

RunOptions in_dir(const TempDir& dir, std::vector<std::string> args) {
    RunOptions o;
    o.args = std::move(args);
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", "C"}};
    return o;
}

// Nothing of a terminal: standard input, output and error are pipes and
// there is no controlling terminal.
RunOptions without_terminal(const TempDir& dir, std::vector<std::string> args) {
    RunOptions o = in_dir(dir, std::move(args));
    o.pipe_stdin = true;
    o.no_terminal = true;
    o.pipe_stderr = true;
    return o;
}

// The form filled from an answers file where there is no terminal at all;
// the histories are saved as after a run.
TEST(Batch, FillsTheFormFromAnswersWithoutAnyTerminal) {
    TempDir dir;
    dir.write("tar.zvl", TAR_FORM);
    dir.write("a.txt", "# answers\narchive='my site.tgz'\n\n2=7  # a count\nmode=bzip2\narchive=site.tgz\n");
    RunResult r = e2e::run(without_terminal(dir, {"--batch", "--answers", "a.txt", "tar"}));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "tar cjf site.tgz -n 7\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.tty, "");
    EXPECT_NE(dir.read("tar.his").find("site.tgz"), std::string::npos) << dir.read("tar.his");
}

// Started from a terminal with standard error redirected, as a job
// started by hand would be: --batch still opens no terminal device and
// leaves the terminal's mode alone.
TEST(Batch, OpensNoTerminal) {
    TempDir dir;
    dir.write("tar.zvl", TAR_FORM);
    RunOptions o = in_dir(dir, {"-qq", "-e", "trace=open,openat", "-e", "signal=none", "-o", dir.file("calls"),
                                ZARVEL_BINARY, "--batch", "--set", "archive=a", "tar"});
    o.program = "/usr/bin/strace";
    o.pipe_stderr = true;
    RunResult r = e2e::run(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "tar czf a -n 5\n");
    EXPECT_EQ(r.tty, "");
    EXPECT_TRUE(r.mode_restored);
    EXPECT_EQ(dir.read("calls").find("/dev/tty"), std::string::npos) << dir.read("calls");
}

// Each ending has its status, and says why on standard error; a value
// that cannot be had ends before anything is written, run or saved.
TEST(Batch, EndsWithTheStatusOfWhatHappened) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string answers;
        int status;
        std::string out;
        std::string err;  // the start of standard error
        bool history_written;
    };
    const std::vector<Case> cases = {
        {"defaults fail a check", {}, "", 3, "", "zarvel: field archive: an archive name is needed\n", true},
        {"set values", {"--set", "archive=x y", "--set=count=12"}, "", 0, "tar czf 'x y' -n 12\n", "", true},
        {"one message a failing field",
         {"--set", "count=100"}, "", 3, "",
         "zarvel: field archive: an archive name is needed\nzarvel: field count: a number from 1 to 99 is needed\n",
         true},
        {"set wins over the file", {"--set", "archive=b"}, "archive=a\n", 0, "tar czf b -n 5\n", "", true},
        {"no such choice", {"--set", "archive=a", "--set", "mode=xz"}, "", 1, "",
         "Error <command line> 0: no choice of the field has this label or value (field 3)\n"
         "  --set mode=xz; mode: the choices are 'gzip' (z), 'bzip2' (j)\n",
         false},
        {"not a number", {"--set", "2=12a"}, "", 1, "", "Error <command line> 0: the field takes a number (field 2)\n",
         false},
        {"no such field", {"--set", "size=1"}, "", 1, "",
         "Error <command line> 0: no field has this name or number (`size')\n  --set size=1\n", false},
        {"a long name cut whole", {"--set", "abcdefghijk\x95\x5cz=1"}, "", 1, "",
         "Error <command line> 0: no field has this name or number (`abcdefghijk')\n", false},
        {"wider than the field", {"--set", "count=123456"}, "", 1, "",
         "Error <command line> 0: the value is wider than the field (field 2)\n", false},
        {"answers for no field", {}, "archive=a\n\n9=x\n", 1, "",
         "Error a.txt 3: no field has this name or number (`9')\n", false},
        {"malformed answers line", {}, "archive=a b\n", 1, "",
         "Error a.txt 1: an answer is FIELD=VALUE, the value one word\n", false},
        {"a NUL byte", {}, std::string("archive=a\0b\n", 12), 1, "",
         "Error a.txt 1: a NUL byte or bytes invalid in the locale's encoding\n", false},
        {"a line of 1 MB", {}, "archive=" + std::string(1 << 20, 'a') + "\n", 1, "",
         "Error a.txt 1: a line longer than 65536 bytes\n", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("tar.zvl", TAR_FORM);
        std::vector<std::string> args = {"--batch"};
        if (!c.answers.empty()) {
            dir.write("a.txt", c.answers);
            args.insert(args.end(), {"--answers", "a.txt"});
        }
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("tar");
        RunResult r = e2e::run(without_terminal(dir, args));
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.name;
        EXPECT_EQ(dir.exists("tar.his"), c.history_written) << c.name;
    }
}

// An answers file that is not valid in a UTF-8 locale is refused, not
// taken as some other encoding or cut.
TEST(Batch, RefusesAnswersInvalidInTheLocale) {
    TempDir dir;
    dir.write("tar.zvl", TAR_FORM);
    dir.write("a.txt", "archive=\xe8\xa1\xa8.tgz\narchive=\xff\xfe\n");
    RunOptions o = without_terminal(dir, {"--batch", "--answers", "a.txt", "tar"});
    o.env.push_back({"LC_ALL", "C.UTF-8"});
    o.env.push_back({"LC_MESSAGES", "C"});
    RunResult r = e2e::run(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error a.txt 2: a NUL byte or bytes invalid in the locale's encoding\n");
    EXPECT_EQ(r.out, "");
}

// A person fills the form in and it is recorded; the record given back as
// answers builds the same command lines byte for byte.
TEST(Batch, RecordedValuesBuildTheSameCommandLinesAgain) {
    TempDir dir;
    dir.write("tar.zvl", TAR_FORM);
    RunOptions o = in_dir(dir, {"--record", "rec.txt", "tar"});
    // A value with quotes and a blank, a count, the second choice; two runs,
    // of which the record keeps the last.
    RunResult first = e2e::run(o, {"it's mine", RUN, "a b'c", NEXT, CLEAR, "42", NEXT, CHOICE_RIGHT, RUN_EXIT});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(first.out, "tar czf 'it'\\''s mine' -n 5\ntar cjf 'a b'\\''c' -n 42\n");
    EXPECT_EQ(dir.read("rec.txt"), "archive='a b'\\''c'\ncount=42\nmode=bzip2\n");
    RunResult again = e2e::run(without_terminal(dir, {"--batch", "--answers", "rec.txt", "tar"}));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "tar cjf 'a b'\\''c' -n 42\n");
}

// The JSON object: the fields in number order, the last run's command
// lines and the status; every string Unicode, in any locale.
TEST(Batch, WritesOneJsonObject) {
    TempDir dir;
    dir.write("tar.zvl", TAR_FORM);
    struct Case {
        std::vector<std::string> args;
        const char* locale;
        int status;
        std::string archive;  // as the JSON holds it, UTF-8
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {{"--set", "archive=s.tgz"}, "C", 0, "s.tgz", {"tar czf s.tgz -n 5"}},
        {{}, "C", 3, "", {}},
        // Typed in UTF-8: the character itself.
        {{"--set", "archive=\xe8\xa1\xa8"}, "C.UTF-8", 0, "\xe8\xa1\xa8", {"tar czf '\xe8\xa1\xa8' -n 5"}},
        // In the C locale a byte above 0x7F is no character: U+EF00 + the byte.
        {{"--set", "archive=\x95\x5c"}, "C", 0, "\xee\xbe\x95\\", {"tar czf '\xee\xbe\x95\\' -n 5"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--batch", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("tar");
        RunOptions o = without_terminal(dir, args);
        o.env.push_back({"LC_ALL", c.locale});
        RunResult r = e2e::run(o);
        EXPECT_EQ(r.status, c.status) << r.err;
        ASSERT_EQ(r.out.find_first_of("\x80\xff"), std::string::npos) << "written in ASCII: " << r.out;
        nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        EXPECT_EQ(j["status"], c.status);
        EXPECT_EQ(j["commands"], c.commands) << r.out;
        ASSERT_EQ(j["fields"].size(), 3u);
        EXPECT_EQ(j["fields"][0], (nlohmann::json{{"number", 1}, {"name", "archive"}, {"kind", "text"}, {"value", c.archive}}));
        EXPECT_EQ(j["fields"][1]["kind"], "number");
        EXPECT_EQ(j["fields"][2], (nlohmann::json{{"number", 3}, {"name", "mode"}, {"kind", "selection"},
                                                   {"value", "z"}, {"label", "gzip"}}));
    }
    // A label padded with blanks for the screen is given without them, as
    // the record file and --set take it.
    {
        TempDir padded;
        padded.write("pick.zvl", "format\n >1>>>>>>>>>>>>>>>>>\n.\n>1s 2 'gzip   ' 'z' 'bzip2' 'j'\n"
                                  "output\necho >1\n.\n");
        RunResult r = e2e::run(without_terminal(padded, {"--batch", "--json", "pick"}));
        nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out << r.err;
        EXPECT_EQ(j["fields"][0]["label"], "bzip2");
        r = e2e::run(without_terminal(padded, {"--batch", "--json", "--set", "1=gzip", "pick"}));
        j = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out << r.err;
        EXPECT_EQ(j["fields"][0]["label"], "gzip");
    }
    RunOptions closed = without_terminal(dir, {"--batch", "--json", "--set", "archive=a", "tar"});
    closed.stdout_kind = RunOptions::Stdout::Closed;
    RunResult r = e2e::run(closed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("zarvel error: can't write `standard output': ", 0), 0u) << r.err;
}

// A terminal that cannot show a form, and no terminal at all, are refused
// with a word about --batch.
TEST(Batch, TerminalsThatCannotShowAFormAreRefused) {
    TempDir dir;
    dir.write("tar.zvl", TAR_FORM);
    RunOptions dumb = in_dir(dir, {"tar"});
    dumb.env.push_back({"TERM", "dumb"});
    RunOptions unset = in_dir(dir, {"tar"});
    unset.unset = {"TERM"};
    for (const RunOptions& o : {dumb, unset}) {
        RunResult r = e2e::run(o);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot show a form; --batch fills it in without one\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("\x1b["), std::string::npos) << "nothing drawn";
    }
    RunResult none = e2e::run(without_terminal(dir, {"tar"}));
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err.rfind("zarvel error: can't open `/dev/tty': ", 0), 0u) << none.err;
    EXPECT_NE(none.err.find("\nzarvel: no terminal to show the form on; --batch fills it in without one\n"),
              std::string::npos)
        << none.err;
    // With --batch the same terminal does not matter.
    RunOptions batch = dumb;
    batch.args = {"--batch", "--set", "archive=a", "tar"};
    EXPECT_EQ(e2e::run(batch).status, 0);
}

// No key for the time-out: the form is left as by ESC, histories saved,
// with status 124; the option line i does the same.
TEST(Batch, ATimeOutLeavesTheFormWithItsStatus) {
    TempDir dir;
    dir.write("tar.zvl", TAR_FORM);
    dir.write("idle.zvl", "-i 1\n" + TAR_FORM);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--timeout", "1", "tar"},
                                                 std::vector<std::string>{"idle"}}) {
        RunResult r = e2e::run(in_dir(dir, args));
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 124);
        EXPECT_NE(r.err.find("zarvel: no key for 1 seconds: the form is left\n"), std::string::npos);
        EXPECT_TRUE(dir.exists("tar.his"));
        EXPECT_GE(r.ended_after_ms, 900);
    }
    // A key starts the wait again: typed after 0.6 s, the form is still there.
    e2e::Session s(in_dir(dir, {"--timeout", "1", "tar"}));
    s.type("a", 600);
    s.type(RUN_EXIT, 600);
    RunResult r = s.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "tar czf a -n 5\n");
}

// A window of the given size showing the form named, from dir, in the C
// locale.
TmuxOptions form_window(const TempDir& dir, const std::string& form, int columns, int rows) {
    TmuxOptions o;
    o.columns = columns;
    o.rows = rows;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", "C"}};
    o.args = {form};
    return o;
}

// With a person: a failing field is not left and a run is refused; the
// message row names the field and says why, and the cursor stands in the
// field where the value is wrong.
TEST(Checks, KeepThePersonInTheFieldAndSayWhy) {
    if (!e2e::tmux_available()) GTEST_SKIP() << "no tmux";
    TempDir dir;
    dir.write("tar.zvl", TAR_FORM + ">1:length 1 6 'six letters at most'\n");
    TmuxScreen t(form_window(dir, "tar", 80, 6));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Archive"));
    t.type(RUN);
    ASSERT_TRUE(t.wait_for("field archive: an archive name is needed")) << t.screen();
    EXPECT_EQ(t.cursor(), std::make_pair(10, 1));
    t.type("abcdefghi");
    t.type(NEXT);
    ASSERT_TRUE(t.wait_for("field archive: six letters at most")) << t.screen();
    EXPECT_EQ(t.cursor(), std::make_pair(16, 1)) << "after the sixth letter";
    t.press({"BSpace", "BSpace", "BSpace"});
    t.type(NEXT);
    ASSERT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
        return rows.size() < 6 || rows[5].find("field") == std::string::npos;
    })) << t.screen();
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status));
    EXPECT_EQ(status, 0);
}

// The reason stays on the message row when the window is resized, with the
// command preview sharing the row or without it, until the value passes.
TEST(Checks, TheReasonOutlivesAResize) {
    if (!e2e::tmux_available()) GTEST_SKIP() << "no tmux";
    for (const std::string options : {"", "-w\n"}) {
        SCOPED_TRACE("options: " + options);
        TempDir dir;
        dir.write("tar.zvl", options + TAR_FORM);
        TmuxScreen t(form_window(dir, "tar", 80, 6));
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(t.wait_for("Archive"));
        const std::string said = "field archive: an archive name is needed";
        t.type(RUN);
        ASSERT_TRUE(t.wait_for(said)) << t.screen();
        t.resize(70, 5);
        ASSERT_TRUE(t.wait_until([&](const std::vector<std::string>& rows) {
            return rows.size() == 5 && rows[4] == said;
        })) << t.screen();
        t.type("a");
        t.type(NEXT);
        ASSERT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
            return rows.size() < 5 || rows[4].find("field") == std::string::npos;
        })) << t.screen();
        t.type(ESC);
        int status = -1;
        ASSERT_TRUE(t.wait_exit(status));
    }
}

// A refused run makes a field out of sight the current one: the form
// scrolls to it and the message row still says why.
TEST(Checks, AFieldScrolledToKeepsTheReason) {
    if (!e2e::tmux_available()) GTEST_SKIP() << "no tmux";
    std::string format;
    for (int row = 1; row <= 20; ++row) format += row == 18 ? " Far >2>>>>>\n" : row == 1 ? " A >1>>>\n" : "line\n";
    TempDir dir;
    dir.write("tall.zvl", "format\n" + format + ".\n>2:name far\n>2:required 'far is needed'\noutput\necho >1 >2\n.\n");
    TmuxScreen t(form_window(dir, "tall", 40, 8));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("line"));
    t.type(RUN);
    ASSERT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
        return rows.size() == 8 && rows[7] == "field far: far is needed" &&
               std::find(rows.begin(), rows.end(), " Far") != rows.end();
    })) << t.screen();
    t.type(ESC);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status));
}

// Every form of the gallery works without a person: with its defaults it
// builds its command lines or names each field a person must fill in, and
// with those given it builds them.
TEST(Batch, EveryGalleryFormWorksWithoutAPerson) {
    struct Case {
        const char* form;
        std::vector<std::string> missing;  // the fields the defaults leave to be filled
        std::vector<std::string> given;
    };
    const std::vector<Case> cases = {
        {"cp", {"dir"}, {"dir=/tmp"}},
        {"find", {}, {}},
        {"grep", {"pattern"}, {"pattern=zzz-no-match", "in=."}},
        {"rsync-ja", {}, {}},
        {"ssh", {"destination"}, {"destination=me@example.org"}},
        {"tar", {}, {}},
    };
    for (const Case& c : cases) {
        TempDir home;
        RunOptions o = without_terminal(home, {"--batch", c.form, "a.txt"});
        o.env = {{"ZARVELPATH", ZARVEL_SOURCE_DIR "/examples"}, {"HOME", home.path()}, {"LC_ALL", "C.UTF-8"},
                 {"LC_MESSAGES", "C"}};
        RunResult r = e2e::run(o);
        std::string expected;
        for (const std::string& f : c.missing) expected += "zarvel: field " + f + ": ";
        EXPECT_EQ(r.status, c.missing.empty() ? 0 : 3) << c.form << "\n" << r.err;
        for (const std::string& f : c.missing)
            EXPECT_NE(r.err.find("zarvel: field " + f + ": "), std::string::npos) << c.form << r.err;
        if (c.missing.empty()) continue;
        for (const std::string& g : c.given) o.args.insert(o.args.begin() + 1, {"--set", g});
        r = e2e::run(o);
        EXPECT_EQ(r.status, 0) << c.form << "\n" << r.err;
    }
    // An empty source never becomes the root directory.
    TempDir home;
    RunOptions o = without_terminal(home, {"--batch", "--set", "source=", "rsync-ja"});
    o.env = {{"ZARVELPATH", ZARVEL_SOURCE_DIR "/examples"}, {"HOME", home.path()}, {"LC_ALL", "C.UTF-8"}};
    RunResult r = e2e::run(o);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
}

}  // namespace
