// Faults that must lose nothing: a history file that cannot be written
// whole, history paths that are no regular file, standard streams closed or
// broken, the terminal going away under the form, the bounded heap running
// out at each allocation in turn, endless input, terminating signals while
// the program waits, and a kill during the save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Session;
using e2e::TempDir;

// Two text fields with a history file that the next use reads back.
const std::string FORM =
    "-I? form.his\n"
    "-H form.his\n"
    "-m 900\n"
    "format\n"
    "Run >0> A: >1>>>>>>>>>>>>>>> B: >2>>>>>>>>>>>>>>>\n"
    ".\n"
    ">1\n"
    ">2s 1 'Yes' 'y' 'No' 'n'\n"
    "output\n"
    "echo >1 >2\n"
    ".\n";

std::string counter(int n) { return "\x1b[1;5H  " + std::to_string(n); }

RunOptions in_dir(const TempDir& dir) {
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    return o;
}

// A history of n strings for field 1, as the program writes it.
std::string history_of_size(int n) {
    std::string text = ">1h";
    for (int i = 0; i < n; ++i) text += "\t\"entry number " + std::to_string(i) + "\"\n";
    return text + "\n";
}

// Whether bracketed paste, when the form turned it on, was turned off after.
bool paste_mode_left_off(const std::string& screen) {
    std::size_t on = screen.rfind("\x1b[?2004h");
    std::size_t off = screen.rfind("\x1b[?2004l");
    return on == std::string::npos || (off != std::string::npos && off > on);
}

std::vector<std::string> files_in(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Faults, HistoryFileTooBigToWriteKeepsTheOldOneAndSaysSo) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    const std::string old = history_of_size(200);
    dir.write("form.his", old);
    RunOptions o = in_dir(dir);
    o.file_size_limit = 1000;  // less than the old histories and the new one
    RunResult r = e2e::run(o, {"fresh", RUN, ESC});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "echo fresh y\n");
    EXPECT_NE(r.err.find("zarvel error: can't write `form.his': File too large\n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.mode_restored);
    EXPECT_EQ(dir.read("form.his"), old);
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"form.his", "form.zvl"}));
}

// Command lines that cannot be delivered end the program as an error, not
// as a success, through the exit handlers.
TEST(Faults, StandardOutputClosedOrBrokenEndsThroughTheHandlers) {
    for (auto kind : {RunOptions::Stdout::Closed, RunOptions::Stdout::BrokenPipe}) {
        SCOPED_TRACE(kind == RunOptions::Stdout::Closed ? "closed" : "broken pipe");
        TempDir dir;
        dir.write("form.zvl", FORM);
        RunOptions o = in_dir(dir);
        o.stdout_kind = kind;
        RunResult r = e2e::run(o, {"one", RUN, "two", RUN, ESC});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("zarvel error: can't write `standard output': "), std::string::npos) << r.err;
        EXPECT_TRUE(r.mode_restored);
        // The value of the run was recorded and saved, and nothing else was
        // written into the history.
        EXPECT_EQ(dir.read("form.his"), ">1h\t\"one\"\n\n");
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"form.his", "form.zvl"}));
    }
}

TEST(Faults, OutputFileThatCannotBeWrittenEndsTheProgram) {
    TempDir dir;
    dir.write("form.zvl", "-f out.txt\n" + FORM);
    RunOptions o = in_dir(dir);
    o.file_size_limit = 8;  // less than one command line
    RunResult r = e2e::run(o, {"a value too long", RUN, ESC});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("zarvel error: can't write `out.txt': File too large\n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.mode_restored);
    EXPECT_TRUE(paste_mode_left_off(r.err));
}

TEST(Faults, TerminalGoneWhileTheFormIsShownSavesAndEnds) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    RunOptions o = in_dir(dir);
    o.timeout_ms = 5000;
    Session s(o);
    ASSERT_TRUE(s.wait_for_err(counter(1)));
    s.type("kept");
    s.type(RUN);
    ASSERT_TRUE(s.wait_for_err(counter(2)));
    s.type("half");  // typed, never run
    s.hang_up();
    RunResult r = s.finish();
    EXPECT_FALSE(r.timed_out) << "still running after the terminal went away";
    EXPECT_TRUE(r.signal == SIGHUP || r.status >= 0);
    EXPECT_EQ(dir.read("form.his"), ">1h\t\"kept\"\n\n");
}

TEST(Faults, KillDuringSaveNeverLeavesAShorterHistory) {
    // The save writes a temporary file and renames it over the old one, so
    // a kill at any moment leaves the old file or the new one, whole.
    TempDir dir;
    dir.write("form.zvl", FORM);
    const std::string old = history_of_size(800);
    for (int delay_us : {0, 200, 500, 1000, 2000, 4000}) {
        SCOPED_TRACE(delay_us);
        dir.write("form.his", old);
        Session s(in_dir(dir));
        ASSERT_TRUE(s.wait_for_err(counter(1)));
        s.type("newest");
        s.type(RUN_EXIT, 0);
        usleep(static_cast<useconds_t>(delay_us));
        s.send_signal(SIGKILL);
        s.finish();
        std::string now = dir.read("form.his");
        EXPECT_TRUE(now == old || now == history_of_size(800).substr(0, old.size() - 1) + "\t\"newest\"\n\n")
            << now.size();
    }
    // What a killed save left beside the history goes at the next save.
    RunResult r = e2e::run(in_dir(dir), {ESC});
    EXPECT_EQ(r.status, 255) << r.err;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"form.his", "form.zvl"}));
}

namespace {

struct HeapRun {
    RunResult result;
    int site = 0;  // the out-of-memory site reported, or 0
};

HeapRun run_with_heap(const TempDir& dir, long limit) {
    RunOptions o = in_dir(dir);
    o.env.push_back({"ZARVELHEAP", std::to_string(limit)});
    o.timeout_ms = 5000;
    std::filesystem::remove(dir.file("form.his"));  // each run starts without histories
    HeapRun h;
    h.result = e2e::run(o, {"abc", RUN, ESC});
    const std::string report = "zarvel error: out of memory (#";
    std::size_t at = h.result.err.find(report);
    if (at != std::string::npos) h.site = std::atoi(h.result.err.c_str() + at + report.size());
    return h;
}

}  // namespace

TEST(Faults, HeapRunningOutAtEachAllocationEndsWithTheReport) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    // The smallest heap the whole use fits in, found by halving.
    long low = 0, high = 1 << 20;
    while (high - low > 1) {
        long mid = (low + high) / 2;
        (run_with_heap(dir, mid).result.status == 2 ? low : high) = mid;
    }
    ASSERT_GT(high, 64);
    ASSERT_LT(high, 1 << 20);
    // Every block costs more than 16 bytes, so each step of 16 makes the
    // next allocation in turn the first to fail.
    std::set<int> sites;
    for (long limit = 0; limit <= high; limit += 16) {
        SCOPED_TRACE(limit);
        HeapRun h = run_with_heap(dir, limit);
        EXPECT_FALSE(h.result.timed_out);
        EXPECT_EQ(h.result.signal, 0);
        EXPECT_TRUE(h.result.mode_restored);
        EXPECT_TRUE(paste_mode_left_off(h.result.err));
        if (limit < high) {
            EXPECT_EQ(h.result.status, 2);
            EXPECT_GT(h.site, 0) << h.result.err;
            sites.insert(h.site);
        }
    }
    EXPECT_GE(sites.size(), 3u);
    EXPECT_EQ(run_with_heap(dir, high).result.out, "echo abc y\n");
}

namespace {

const std::string SAVED_ONE = ">1h\t\"one\"\n\n";

struct FileKind {
    bool exists = false;
    mode_t type = 0;
    mode_t mode = 0;
    uid_t uid = 0;
};

FileKind kind_of(const std::string& path, bool follow = false) {
    struct stat st;
    FileKind k;
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return k;
    k.exists = true;
    k.type = st.st_mode & S_IFMT;
    k.mode = st.st_mode & 07777;
    k.uid = st.st_uid;
    return k;
}

// A device node of the test's own (never the machine's /dev/null or
// /dev/full, which a fault would replace for everyone).
void make_device(const std::string& path, mode_t type, unsigned major_number, unsigned minor_number) {
    ASSERT_EQ(mknod(path.c_str(), type | 0666, makedev(major_number, minor_number)), 0) << path;
}

void make_socket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

// The form saving its history at `history`, which it does not read.
std::string form_with_history(const std::string& history) {
    std::string form = FORM;
    form.erase(0, form.find('\n') + 1);
    form.replace(form.find("form.his"), 8, history);
    return form;
}

// Runs the built program as the unprivileged user nobody, from a copy in
// the directory (made readable for it).
RunOptions as_nobody(const TempDir& dir, const std::vector<std::string>& args) {
    RunOptions o = in_dir(dir);
    chmod(dir.path().c_str(), 0755);
    std::string program = e2e::copy_program(dir, "zarvel-copy");
    o.program = "/usr/bin/setpriv";
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    o.args.insert(o.args.end(), args.begin(), args.end());
    return o;
}

}  // namespace

// Links are followed to the file they end at, which is replaced; the links
// stay links.
TEST(Faults, HistoryPathThroughLinksReplacesTheFinalTarget) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
        std::string target;                                      // the file that gets the history
        bool target_exists;
    };
    const std::vector<Case> cases = {
        {"absolute", {{"form.his", "@/real.his"}}, "real.his", true},
        {"relative", {{"form.his", "sub/real.his"}}, "sub/real.his", true},
        {"relative inside a directory", {{"form.his", "sub/link.his"}, {"sub/link.his", "../real.his"}},
         "real.his", true},
        {"dangling", {{"form.his", "made.his"}}, "made.his", false},
        {"a chain of two", {{"form.his", "middle.his"}, {"middle.his", "@/real.his"}}, "real.his", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("form.zvl", FORM);
        if (c.target_exists) dir.write(c.target, SAVED_ONE);
        std::filesystem::create_directories(dir.file("sub"));
        for (const auto& [link, to] : c.links) {
            std::string points = to[0] == '@' ? dir.path() + to.substr(1) : to;
            ASSERT_EQ(symlink(points.c_str(), dir.file(link).c_str()), 0);
        }
        RunResult r = e2e::run(in_dir(dir), {"two", RUN, ESC});
        EXPECT_EQ(r.status, 0) << r.err;
        for (const auto& [link, to] : c.links) EXPECT_EQ(kind_of(dir.file(link)).type, S_IFLNK) << link;
        EXPECT_EQ(dir.read(c.target), c.target_exists ? ">1h\t\"one\"\n\t\"two\"\n\n" : ">1h\t\"two\"\n\n");
        EXPECT_EQ(kind_of(dir.file(c.target)).mode, c.target_exists ? 0644u : 0600u);
    }
}

// A character device or a FIFO is written as it is and stays what it was;
// a directory, a socket or a block device is refused before the form.
TEST(Faults, HistoryPathThatIsNoRegularFile) {
    {
        SCOPED_TRACE("a null device");
        TempDir dir;
        dir.write("form.zvl", form_with_history("mynull"));
        make_device(dir.file("mynull"), S_IFCHR, 1, 3);
        RunResult r = e2e::run(in_dir(dir), {"one", RUN, ESC});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "echo one y\n");
        EXPECT_EQ(kind_of(dir.file("mynull")).type, S_IFCHR);
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"form.zvl", "mynull"}));
    }
    {
        SCOPED_TRACE("a full device");
        TempDir dir;
        dir.write("form.zvl", form_with_history("myfull"));
        make_device(dir.file("myfull"), S_IFCHR, 1, 7);
        RunResult r = e2e::run(in_dir(dir), {"one", RUN, ESC});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "echo one y\n") << "the values of the run were written first";
        EXPECT_NE(r.err.find("zarvel error: can't write `myfull': No space left on device\n"), std::string::npos)
            << r.err;
        EXPECT_TRUE(r.mode_restored);
        EXPECT_EQ(kind_of(dir.file("myfull")).type, S_IFCHR);
    }
    {
        SCOPED_TRACE("a FIFO with a reader");
        TempDir dir;
        dir.write("form.zvl", form_with_history("fifo"));
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
        int reader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        RunResult r = e2e::run(in_dir(dir), {"one", RUN, ESC});
        EXPECT_EQ(r.status, 0) << r.err;
        char got[256];
        ssize_t n = read(reader, got, sizeof got);
        close(reader);
        EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), SAVED_ONE);
        EXPECT_EQ(kind_of(dir.file("fifo")).type, S_IFIFO);
    }
    struct Refused {
        const char* name;
        void (*make)(const std::string&);
        const char* reason;
    };
    const std::vector<Refused> refused = {
        {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }, "Is a directory"},
        {"socket", make_socket, "Not a regular file"},
        {"block device", [](const std::string& p) { make_device(p, S_IFBLK, 7, 0); }, "Not a regular file"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("form.zvl", form_with_history("odd"));
        c.make(dir.file("odd"));
        const mode_t type = kind_of(dir.file("odd")).type;
        RunResult r = e2e::run(in_dir(dir), {"one", RUN, ESC});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(e2e::after_start_queries(r.err), std::string("zarvel error: can't open `odd': ") + c.reason + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(kind_of(dir.file("odd")).type, type);
    }
}

// The replacing file keeps the old one's mode and owner; a new one is
// private whatever the umask.
TEST(Faults, HistoryModeAndOwnerKeptAndNewFilesPrivate) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    dir.write("form.his", SAVED_ONE);
    ASSERT_EQ(chmod(dir.file("form.his").c_str(), 0640), 0);
    ASSERT_EQ(chown(dir.file("form.his").c_str(), 65534, 65534), 0);
    RunResult r = e2e::run(in_dir(dir), {"two", RUN, ESC});
    EXPECT_EQ(r.status, 0) << r.err;
    FileKind k = kind_of(dir.file("form.his"));
    EXPECT_EQ(k.mode, 0640u);
    EXPECT_EQ(k.uid, 65534u);

    std::filesystem::remove(dir.file("form.his"));
    RunOptions o = in_dir(dir);
    o.umask = 0;
    r = e2e::run(o, {"two", RUN, ESC});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kind_of(dir.file("form.his")).mode, 0600u);
    EXPECT_EQ(dir.read("form.his"), ">1h\t\"two\"\n\n");
}

// Without a temporary file beside it (a directory the user may not write),
// the history is never written in place: it stays whole, and the message
// says why. The same with a file size limit below its size.
TEST(Faults, HistoryThatCannotBeReplacedStaysWholeAndSaysWhy) {
    const std::string old = history_of_size(12);  // more than the size limit below
    for (long long limit : {-1LL, 100LL}) {
        SCOPED_TRACE(limit);
        TempDir dir;
        dir.write("form.zvl", FORM);
        dir.write("form.his", old);
        chown(dir.file("form.his").c_str(), 65534, 65534);
        RunOptions o = as_nobody(dir, {"form"});
        o.file_size_limit = limit;
        chmod(dir.path().c_str(), 0555);
        RunResult r = e2e::run(o, {"fresh", RUN, ESC});
        chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "echo fresh y\n");
        EXPECT_NE(r.err.find("zarvel error: can't write `form.his': Permission denied\n"), std::string::npos) << r.err;
        EXPECT_TRUE(r.mode_restored);
        EXPECT_EQ(dir.read("form.his"), old);
    }
}

// The reasons an unprivileged user meets at start.
TEST(Faults, HistoryThatCannotBeOpenedSaysWhy) {
    struct Case {
        const char* name;
        mode_t dir_mode;
        bool file;
    };
    for (const Case& c : {Case{"mode 000", 0755, true}, Case{"read-only directory", 0555, false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("form.zvl", FORM);
        if (c.file) {
            dir.write("form.his", SAVED_ONE);
            chmod(dir.file("form.his").c_str(), 0);
        }
        RunOptions o = as_nobody(dir, {"form"});
        chmod(dir.path().c_str(), c.dir_mode);
        RunResult r = e2e::run(o, {"one", RUN, ESC});
        chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("zarvel error: can't open `form.his': Permission denied\n"), std::string::npos) << r.err;
    }
    // In Japanese the reason is the program's own.
    TempDir dir;
    dir.write("form.zvl", form_with_history("no-dir/form.his"));
    RunOptions o = in_dir(dir);
    o.env.push_back({"LC_ALL", "ja_JP.UTF-8"});
    RunResult r = e2e::run(o, {ESC});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::after_start_queries(r.err), "zarvel error: can't open `no-dir/form.his': \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"
                     "\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\n");  // ファイルがありません
}

// A closed standard input or error gets a stand-in: the form takes its keys
// from the terminal as usual. A closed standard output stays a failure.
TEST(Faults, ClosedStandardDescriptorsNeitherHangNorSwallow) {
    for (const char* which : {"input", "error"}) {
        SCOPED_TRACE(which);
        TempDir dir;
        dir.write("form.zvl", FORM);
        RunOptions o = in_dir(dir);
        o.timeout_ms = 5000;
        (std::string(which) == "input" ? o.close_stdin : o.close_stderr) = true;
        RunResult r = e2e::run(o, {"one", RUN, ESC});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "echo one y\n");
        EXPECT_EQ(dir.read("form.his"), SAVED_ONE);
    }
    TempDir dir;
    dir.write("form.zvl", FORM);
    RunOptions o = in_dir(dir);
    o.stdout_kind = RunOptions::Stdout::Closed;
    RunResult r = e2e::run(o, {"one", RUN, ESC});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("zarvel error: can't write `standard output': Bad file descriptor\n"), std::string::npos)
        << r.err;
}

// Endless input ends by itself with its message: a script of endless zero
// bytes or random bytes, a string file of one 100 MB line. (How soon, and
// in how much memory, bench/bench_endless_input measures.)
TEST(Faults, EndlessInputEndsWithAMessage) {
    const long heap_kb = 16 * 1024;
    struct Case {
        const char* name;
        const char* locale;  // "" for the C locale
        std::string script;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"zero bytes", "", "zero.", 1, "Error zero "},
        {"zero bytes, UTF-8", "C.UTF-8", "zero.", 1, "Error zero 1: "},
        {"random bytes, UTF-8", "C.UTF-8", "random.", 2, "zarvel error: out of memory (#22)\n"},
        {"one long line of a string file", "", "form", 1, "Error big.txt "},
        {"one long line, UTF-8", "C.UTF-8", "form", 1, "Error big.txt 1: "},
    };
    const std::string too_long = ": a line longer than 65536 bytes\n";
    TempDir dir;
    dir.write("form.zvl", "format\n>1>>>>\n.\n>1\n-S big.txt\n");
    dir.write("big.txt", std::string(100 << 20, 'x'));
    make_device(dir.file("zero"), S_IFCHR, 1, 5);
    make_device(dir.file("random"), S_IFCHR, 1, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions o = in_dir(dir);
        o.args = {c.script};
        o.env.push_back({"ZARVELHEAP", std::to_string(heap_kb) + "K"});
        if (*c.locale) o.env.push_back({"LC_ALL", c.locale});
        o.timeout_ms = 5000;
        RunResult r = e2e::run(o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.status);
        // Read in pieces, a long line counts a line a piece.
        EXPECT_EQ(e2e::after_start_queries(r.err).rfind(c.message, 0), 0u) << r.err;
        EXPECT_TRUE(c.status != 1 || r.err.ends_with(too_long)) << r.err;
    }
}

// A terminating signal ends the program through the exit handlers while it
// waits: for a script that never comes, for a lock another session holds,
// and for a command of run mode (which gets the signal too).
TEST(Faults, TerminatingSignalsEndEveryWait) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(std::string("reading a script in ") + locale);
        TempDir dir;
        ASSERT_EQ(mkfifo(dir.file("pipe.zvl").c_str(), 0600), 0);
        int writer = open(dir.file("pipe.zvl").c_str(), O_RDWR);  // a writer that never writes
        ASSERT_GE(writer, 0);
        RunOptions o = in_dir(dir);
        o.args = {"pipe.zvl"};
        o.env.push_back({"LC_ALL", locale});
        Session s(o);
        usleep(200 * 1000);
        s.send_signal(SIGTERM);
        RunResult r = s.finish();
        close(writer);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.signal, SIGTERM);
        EXPECT_TRUE(r.mode_restored);
    }
    {
        SCOPED_TRACE("waiting for the lock");
        TempDir dir;
        dir.write("form.zvl", FORM);
        dir.write("form.his", SAVED_ONE);
        int held = open(dir.file("form.his").c_str(), O_RDONLY);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        Session s(in_dir(dir));
        ASSERT_TRUE(s.wait_for_err(counter(1)));
        s.type("two");
        s.type(RUN);
        ASSERT_TRUE(s.wait_for_err(counter(2)));
        s.type(ESC);
        usleep(300 * 1000);
        s.send_signal(SIGTERM);
        RunResult r = s.finish();
        close(held);
        EXPECT_EQ(r.signal, SIGTERM);
        EXPECT_TRUE(r.mode_restored);
        EXPECT_EQ(dir.read("form.his"), ">1h\t\"one\"\n\t\"two\"\n\n");
    }
    {
        SCOPED_TRACE("a command of run mode");
        TempDir dir;
        dir.write("form.zvl", "-P\n" + FORM.substr(0, FORM.find("output")) + "output\nsleep 30\n.\n");
        Session s(in_dir(dir));
        ASSERT_TRUE(s.wait_for_err(counter(1)));
        s.type("two");
        s.type(RUN);
        ASSERT_TRUE(s.wait_for_err("% sleep 30"));
        usleep(100 * 1000);
        s.send_signal(SIGTERM);
        RunResult r = s.finish();
        EXPECT_FALSE(r.timed_out) << "the command did not get the signal";
        EXPECT_EQ(r.signal, SIGTERM);
        EXPECT_TRUE(r.mode_restored);
        EXPECT_EQ(dir.read("form.his"), ">1h\t\"two\"\n\n");
    }
}

// A lock held past the wait is reported, and the session saves all the same.
TEST(Faults, LockHeldTooLongIsReportedAndTheSaveGoesOn) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    dir.write("form.his", SAVED_ONE);
    int held = open(dir.file("form.his").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    RunResult r = e2e::run(in_dir(dir), {"two", RUN, ESC});
    close(held);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("zarvel: `form.his' stays locked by another session: saved without the lock\n"),
              std::string::npos)
        << r.err;
    EXPECT_GE(r.ended_after_ms, 2000);
    EXPECT_EQ(dir.read("form.his"), ">1h\t\"one\"\n\t\"two\"\n\n");
}
