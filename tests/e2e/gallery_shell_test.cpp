// The gallery's forms as a user meets them: each started from an
// interactive bash in tmux, given values that begin with '-', given an
// empty value in every field, and left without a run. The command lines
// they build are checked word for word, and leaving without a run writes
// each history file back as the form saved it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using namespace e2e::keys;

using e2e::TempDir;
using e2e::TmuxOptions;
using e2e::TmuxScreen;

const std::string EXAMPLES = std::string(ZARVEL_FIXTURES) + "/../../examples";

std::string program_dir() { return std::filesystem::path(ZARVEL_BINARY).parent_path().string(); }

// One session of a form: the words after zarvel, the keys typed once its
// screen is up, and what it wrote on standard output (run mode: what its
// command wrote). A run its checks refuse shows `refused` and is left
// with ESC.
struct Session {
    std::vector<std::string> words;
    std::vector<std::string> keys;
    std::string out;
    std::string refused;
};

struct FormCase {
    std::string form;
    std::string shown;  // a text of its screen
    bool history;       // it keeps a history file
    Session dash;       // values beginning with '-'
    Session empty;      // every field emptied
};

std::string date_today() {
    char text[16];
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::strftime(text, sizeof text, "%Y-%m-%d", &t);
    return text;
}

std::vector<FormCase> form_cases() {
    const std::string UP_TO_LAST = UP;  // from the first field, the last
    return {
        {"cp", "Copy a file", true,
         {{"cp", "-rf.txt"}, {"-dest", RUN_EXIT}, "install -m 644  -- -rf.txt -dest && echo copied -rf.txt to -dest on " + date_today() + "\n", ""},
         {{"cp", "a.txt"}, {CLEAR, NEXT, NEXT, CLEAR, NEXT, CLEAR, RUN_EXIT}, "", "a directory to copy into is needed"}},
        {"find", "Find files", true,
         {{"find"}, {"./-x", NEXT, "-y", RUN_EXIT}, "find ./-x -maxdepth 10 -name -y -print\n", ""},
         {{"find"}, {CLEAR, NEXT, CLEAR, NEXT, NEXT, NEXT, CLEAR, RUN_EXIT}, "", "a directory to start in is needed"}},
        // find has no -- for its places: one beginning with - is refused.
        {"find", "Find files", true,
         {{"find"}, {"-x", RUN_EXIT}, "", "is a test to find: write ./-x"},
         {{"find"}, {CLEAR, RUN_EXIT}, "", "a directory to start in is needed"}},
        {"grep", "Search files with grep", true,
         {{"grep"}, {"-x", NEXT, "-dir", RUN_EXIT}, "-dir/notes.txt:1:-x marks it\n", ""},
         {{"grep"}, {CLEAR, NEXT, CLEAR, RUN_EXIT}, "", "a pattern to search for is needed"}},
        {"rsync-ja", "(rsync)", true,
         {{"rsync-ja"}, {"-src/", NEXT, "-dest", RUN_EXIT}, "rsync -a   -- -src/ -dest\n", ""},
         {{"rsync-ja"}, {CLEAR, NEXT, CLEAR, RUN_EXIT}, "", "\xE5\x85\x83\xE3\x81\xAE"}},  // 元の
        {"ssh", "Connect", true,
         {{"ssh"}, {"-oProxyCommand=x", RUN_EXIT}, "ssh -p 22 -- -oProxyCommand=x\n", ""},
         {{"ssh"}, {CLEAR, NEXT, CLEAR, RUN_EXIT}, "", "a destination (user@host) is needed"}},
        {"tar", "Archive with tar", true,
         {{"tar", "-a"}, {NEXT, "-f.tar", NEXT, NEXT, NEXT, "-b", RUN_EXIT}, "tar -czf -f.tar -- -a -b\n", ""},
         {{"tar"}, {NEXT, CLEAR, NEXT, NEXT, NEXT, CLEAR, RUN_EXIT}, "", "an archive name is needed"}},
        {"ls", "list directory contents", false,
         {{"ls"}, {UP_TO_LAST, "-x", RUN_EXIT}, "ls -- -x\n", ""},
         {{"ls"}, {RUN_EXIT}, "ls\n", ""}},
        {"sort", "sort lines of text files", false,
         {{"sort"}, {UP_TO_LAST, "-x", RUN_EXIT}, "sort -- -x\n", ""},
         {{"sort"}, {RUN_EXIT}, "sort\n", ""}},
    };
}

// An interactive bash in tmux whose HOME and current directory is `home`;
// the forms are found along ZARVELPATH.
class GalleryShell {
public:
    explicit GalleryShell(const TempDir& home) : home_(home), tmux_(options(home)) {}
    bool ready() { return tmux_.ok() && tmux_.wait_for("$"); }

    // Runs zarvel with the session's words at the prompt, its standard
    // output into a file, and types the keys once `shown` is on the screen;
    // returns what the program wrote, or what went wrong and the screen.
    std::string run(const Session& s, const std::string& shown) {
        ++runs_;
        const std::string out = "out" + std::to_string(runs_) + ".txt";
        const std::string number = std::to_string(runs_);
        // A screen cleared first, so that the form's text is this session's.
        tmux_.type("clear\r");
        auto cleared = [](const std::vector<std::string>& rows) {
            for (std::size_t i = 1; i < rows.size(); ++i)
                if (!rows[i].empty()) return false;
            return !rows.empty() && rows[0] == "$";
        };
        if (!tmux_.wait_until(cleared))
            return "(no prompt)\n" + tmux_.screen();
        std::string line = "zarvel";
        for (const std::string& w : s.words) line += " '" + w + "'";
        // The line as typed does not hold the text it prints.
        line += " > " + out + "; echo '[done' '" + number + "]' $?\r";
        tmux_.type(line);
        if (!tmux_.wait_for(shown)) return "(form not shown)\n" + tmux_.screen();
        for (const std::string& k : s.keys) tmux_.type(k);
        const std::string done = "[done " + number + "]";
        if (!s.refused.empty()) {
            if (!tmux_.wait_for(s.refused)) return give_up("(no refusal)", done);
            tmux_.type(ESC);
        }
        if (!tmux_.wait_for(done)) return give_up("(not ended)", done);
        return home_.read(out);
    }
    std::string screen() { return tmux_.screen(); }

private:
    static TmuxOptions options(const TempDir& home) {
        TmuxOptions o;
        o.cwd = home.path();
        o.command = {"env", "-i", "HOME=" + home.path(), "PATH=" + program_dir() + ":/usr/bin:/bin",
                     "TERM=xterm-256color", "ZARVELPATH=" + EXAMPLES, "LC_ALL=C.UTF-8",
                     "ASAN_OPTIONS=detect_leaks=0", "PS1=$ ", "bash", "--norc", "--noprofile", "-i"};
        return o;
    }
    // Says what went wrong with the screen, and leaves the form, so that
    // the next session starts at a prompt.
    std::string give_up(const std::string& what, const std::string& done) {
        std::string said = what + "\n" + tmux_.screen();
        tmux_.type(ESC);
        tmux_.wait_for(done, 2000);
        return said;
    }

    const TempDir& home_;
    TmuxScreen tmux_;
    int runs_ = 0;
};

}  // namespace

TEST(GalleryInAShell, DashValuesEmptyFieldsAndASessionWithoutARun) {
    ASSERT_TRUE(e2e::tmux_available()) << "tmux is needed (./test.sh installs it)";
    TempDir home;
    home.write("-dir/notes.txt", "-x marks it\n");
    GalleryShell shell(home);
    ASSERT_TRUE(shell.ready()) << shell.screen();
    for (const FormCase& c : form_cases()) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(shell.run(c.dash, c.shown), c.dash.out) << "values beginning with -";
        const std::string history = ".zarvel-" + c.form + ".his";
        const std::string saved = home.read(history);
        if (c.dash.refused.empty()) {
            EXPECT_EQ(saved.find("\t\"-") != std::string::npos, c.history) << "the run's values are saved";
        }
        EXPECT_EQ(shell.run({c.dash.words, {ESC}, "", ""}, c.shown), "");
        EXPECT_EQ(home.read(history), saved) << "left without a run";
        EXPECT_EQ(home.exists(history), c.history);
        EXPECT_EQ(shell.run(c.empty, c.shown), c.empty.out) << "empty values";
    }
}
