#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <cstdio>
#include <new>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "driver/exit_handlers.h"
#include "driver/startup.h"
#include "tests/unit/fed_keys.h"
#include "errors/error_report.h"
#include "platform/heap.h"
#include "platform/input_method.h"
#include "terminal/keyboard.h"
#include "platform/streams.h"
#include "terminal/input_events.h"
#include "script/blocks.h"

namespace {

const std::string FORM = std::string(ZARVEL_FIXTURES) + "/start/form.zvl";
constexpr const char* USAGE_TEXT =
    "Zarvel version 1.3\n Usage: zarvel [options] <script file> [arguments]\n";

struct Ending {
    int status = -1;
    std::string err;
    std::string out;
};

// The whole program in this process, with a fresh pseudo-terminal as its
// standard input and the keys fed from a string (none: the input has ended,
// which quits the form).
class StartMain : public testing::Test {
protected:
    void SetUp() override {
        reset_global_state();
        unsetenv("ZARVELHEAP");
        setenv("ZARVELPATH", "/nonexistent-zarvel-dir", 1);
        // Messages in English, whatever the locale of the tests.
        const char* all = std::getenv("LC_ALL");
        had_all_ = all != nullptr;
        if (all) saved_all_ = all;
        setenv("LC_ALL", "C", 1);
        saved_stdin_ = dup(0);
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        dup2(slave_, 0);
        tcgetattr(slave_, &mode_before_);
        fep_record(true);
    }
    void TearDown() override {
        fep_record(false);
        reset_global_state();
        dup2(saved_stdin_, 0);
        close(saved_stdin_);
        close(master_);
        close(slave_);
        unsetenv("ZARVELPATH");
        if (had_all_) setenv("LC_ALL", saved_all_.c_str(), 1);
        else unsetenv("LC_ALL");
    }
    bool had_all_ = false;
    std::string saved_all_;

    Ending run(const std::vector<std::string>& words, const std::string& keys = "") {
        words_ = {"zarvel"};
        words_.insert(words_.end(), words.begin(), words.end());
        argv_.clear();
        for (std::string& w : words_) argv_.push_back(w.data());
        argv_.push_back(nullptr);
        FedKeyboard typed;
        typed.fed.add(keys);
        message_stream().capture_begin();
        std_output().capture_begin();
        Ending r;
        r.status = zarvel_main(static_cast<int>(words_.size()), argv_.data(), typed.keyboard);
        r.err = message_stream().capture_take();
        r.out = std_output().capture_take();
        return r;
    }

    bool mode_restored() {
        struct termios now {};
        tcgetattr(slave_, &now);
        return now.c_iflag == mode_before_.c_iflag && now.c_oflag == mode_before_.c_oflag &&
               now.c_lflag == mode_before_.c_lflag &&
               std::memcmp(now.c_cc, mode_before_.c_cc, sizeof now.c_cc) == 0;
    }

    std::vector<std::string> words_;  // the command line of the last run
    std::vector<char*> argv_;
    int saved_stdin_ = -1;
    int master_ = -1;
    int slave_ = -1;
    struct termios mode_before_ {};
};

struct EndingCase {
    const char* label;
    std::vector<std::string> words;
    int status;
    const char* err;  // exact screen and message bytes
    const char* out;
};

class StartMainEndings : public StartMain, public testing::WithParamInterface<EndingCase> {};

TEST_P(StartMainEndings, StatusAndMessages) {
    const EndingCase& c = GetParam();
    Ending r = run(c.words);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, c.out);
}

const std::string UNKNOWN_K = std::string("zarvel: unknown option `-K'\n") + USAGE_TEXT;

// No message file lies beside the test program, so reports give the number.
const EndingCase ending_cases[] = {
    {"usage_alone", {}, 1, USAGE_TEXT, ""},
    {"usage_letter_K", {"-K", FORM}, 1, UNKNOWN_K.c_str(), ""},
    {"error_on_command_line", {"-t", "x", FORM}, 1,
     "Error <command line> 0: error number 14\n", ""},
    {"error_report_to_stdout", {"-E", "-p", "A", FORM}, 1, "",
     "Error <command line> 0: error number 49\n"},
    {"script_not_found", {"no_such_form"}, 1,
     "zarvel error: can't open `no_such_form.zvl': No such file or directory\nsearched: ., /nonexistent-zarvel-dir\n", ""},
    // A name byte that reads as a lone Shift-JIS lead byte is still named.
    {"script_name_with_lone_lead_byte", {"caf\xe9"}, 1,
     "zarvel error: can't open `caf\xe9.zvl': No such file or directory\nsearched: ., /nonexistent-zarvel-dir\n",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, StartMainEndings, testing::ValuesIn(ending_cases),
                         [](const testing::TestParamInfo<EndingCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(StartMain, QuitBeforeAnyRunGives255AndPutsEverythingBack) {
    Ending r = run({FORM, "a", "b"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(mode_restored());
    EXPECT_EQ(program_argument_count(), 2);
    EXPECT_STREQ(program_argument(1), "a");
    EXPECT_STREQ(program_argument(2), "b");
    std::string calls = fep_take_record();
    EXPECT_EQ(calls.rfind("begin ", 0), 0u) << calls;
    EXPECT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.substr(calls.size() - 4), "end ") << calls;
}

TEST_F(StartMain, RunThenQuitGives0) {
    Ending r = run({FORM}, "\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("echo abc"), std::string::npos) << r.out;
    EXPECT_TRUE(mode_restored());
}

// The library running out of memory while the form waits for a key skips
// the form loop's own ending; the exit handlers still turn bracketed paste
// off.
TEST_F(StartMain, OutOfMemoryWhileTheFormIsShownTurnsPasteModeOff) {
    struct NoMemory final : EventSource {
        InputEvent next() override { throw std::bad_alloc(); }
        void type_ahead(const std::string&) override {}
    } events;
    words_ = {"zarvel", FORM};
    argv_ = {words_[0].data(), words_[1].data(), nullptr};
    message_stream().capture_begin();
    int status = zarvel_main(2, argv_.data(), events);
    std::string screen = message_stream().capture_take();
    EXPECT_EQ(status, 2);
    std::size_t on = screen.rfind("\x1b[?2004h");
    ASSERT_NE(on, std::string::npos) << screen;
    EXPECT_NE(screen.find("\x1b[?2004l", on), std::string::npos) << screen;
    EXPECT_TRUE(mode_restored());
}

// A handler that ends the program itself, as the history save does when the
// file cannot be written at exit, sets the status of a form left normally,
// whether or not a run took place.
void cannot_write_at_exit() { fail_cannot_write("hist", ENOSPC); }

TEST_F(StartMain, HandlerThatFailsDecidesTheStatusOfANormalEnding) {
    for (const char* keys : {"", "\r"}) {
        reset_global_state();
        register_exit_handler(cannot_write_at_exit);
        Ending r = run({FORM}, keys);
        EXPECT_EQ(r.status, 1) << (*keys ? "after a run" : "quit before any run");
        EXPECT_NE(r.err.find("zarvel error: can't write `hist': No space left on device\n"), std::string::npos) << r.err;
    }
}

TEST_F(StartMain, InputMethodLeftAloneWithJOrM) {
    for (const char* letter : {"-J", "-M"}) {
        reset_global_state();
        fep_record(true);
        Ending r = run({letter, FORM});
        EXPECT_EQ(r.status, 255) << letter;
        EXPECT_EQ(fep_take_record(), "") << letter;
    }
}

TEST_F(StartMain, DebugReportShowsWhatTheHeapStillOffers) {
    heap_set_limit(100 * 1024);
    Ending r = run({"-D", FORM});
    EXPECT_EQ(r.status, 1);
    const std::string head = "zarvel debug: Near Heep memory can be used\n";
    ASSERT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    int kbytes = -1, bytes = -1;
    ASSERT_EQ(std::sscanf(r.err.c_str() + head.size(), "%d Kbytes in 1Kbyte and %d", &kbytes, &bytes),
              2)
        << r.err;
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "              %4d Kbytes in 1Kbyte and %4d bytes in 64bytes\n", kbytes, bytes);
    EXPECT_EQ(r.err, head + expected);
    EXPECT_GT(kbytes, 50);
    EXPECT_LT(kbytes, 100);
    EXPECT_EQ(bytes % 64, 0);
    EXPECT_LT(bytes, 1024 + 64);
    EXPECT_FALSE(heap_can_alloc(64)) << "no block was freed";
    EXPECT_TRUE(mode_restored()) << "the handlers ran after the debug report";
    EXPECT_EQ(fep_take_record().substr(0, 6), "begin ");
}

TEST_F(StartMain, RunModeTakesNoMoreMemoryAtStartThanWriteMode) {
    // Learn what the read form keeps, then sweep heap limits around it: at
    // every limit run mode starts exactly as write mode does (its command
    // lines are built per run, refused with a message when they do not
    // fit). Every ending puts the terminal back.
    Ending first = run({FORM});
    ASSERT_EQ(first.status, 255);
    std::size_t used = heap_in_use();
    for (std::size_t limit = used - 256; limit < used + 256; limit += 4) {
        reset_global_state();
        heap_set_limit(limit);
        Ending written = run({FORM});
        reset_global_state();
        heap_set_limit(limit);
        Ending ran = run({"-P", FORM});
        ASSERT_EQ(ran.status, written.status) << limit;
        ASSERT_TRUE(mode_restored()) << limit;
    }
}

// Runs the program in a child process of its own session, so that whether
// it has a controlling terminal (the console that standard input is reopened
// on) is known; standard input is a pipe holding `input`.
Ending run_detached(const std::vector<std::string>& words, const std::string& input,
                    bool with_console) {
    int result[2];
    if (pipe(result) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        setsid();
        int master = -1, slave = -1;
        if (with_console) {
            openpty(&master, &slave, nullptr, nullptr, nullptr);
            ioctl(slave, TIOCSCTTY, 0);
        }
        int in[2];
        if (pipe(in) != 0) _exit(99);
        if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) _exit(99);
        close(in[1]);
        dup2(in[0], 0);
        close(in[0]);
        std::vector<std::string> storage{"zarvel"};
        storage.insert(storage.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& w : storage) argv.push_back(w.data());
        argv.push_back(nullptr);
        reset_global_state();
        FedKeyboard typed;
        message_stream().capture_begin();
        std_output().capture_begin();
        int status = zarvel_main(static_cast<int>(storage.size()), argv.data(), typed.keyboard);
        std::string err = message_stream().capture_take();
        std::string out = std_output().capture_take();
        std::string message = std::to_string(status) + "\n" + std::to_string(err.size()) + "\n" +
                              err + out;
        if (write(result[1], message.data(), message.size()) < 0) _exit(99);
        _exit(0);
    }
    close(result[1]);
    std::string message;
    char buffer[4096];
    ssize_t n;
    while ((n = read(result[0], buffer, sizeof buffer)) > 0) message.append(buffer, n);
    close(result[0]);
    int child_status = 0;
    waitpid(child, &child_status, 0);
    Ending e;
    std::size_t first = message.find('\n');
    std::size_t second = message.find('\n', first + 1);
    if (first == std::string::npos || second == std::string::npos) return e;
    e.status = std::stoi(message.substr(0, first));
    std::size_t err_size = std::stoul(message.substr(first + 1, second - first - 1));
    e.err = message.substr(second + 1, err_size);
    e.out = message.substr(second + 1 + err_size);
    return e;
}

const std::string BAD = std::string(ZARVEL_FIXTURES) + "/start/bad.zvl";
const std::string DEBUG_HEAD = "zarvel debug: Near Heep memory can be used\n";

std::string slurp(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

TEST(StartStdinScript, WithoutConsoleTheReopenFailsUnlessNoFormIsShown) {
    Ending r = run_detached({"-"}, slurp(FORM), false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("zarvel error: can't open `/dev/tty': ", 0), 0u) << r.err;
    // The debug report reads no key.
    r = run_detached({"-D", "-"}, slurp(FORM), false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(DEBUG_HEAD, 0), 0u) << r.err;
}

TEST(StartStdinScript, DashReadsStandardInputThenTheConsole) {
    Ending r = run_detached({"-D", "-", "a"}, slurp(FORM), true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(DEBUG_HEAD, 0), 0u) << r.err;
}

TEST(StartStdinScript, ErrorsInStandardInputNameStdin) {
    Ending r = run_detached({"-"}, "\n\nbogus\n", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error <stdin> 3: error number 108\n");
}

TEST(StartStdinScript, PipedInputIsReadBeforeTheNamedScript) {
    // Standard input's error comes first.
    Ending r = run_detached({BAD}, "bogus\n", true);
    EXPECT_EQ(r.err, "Error <stdin> 1: error number 108\n");
    // Then the line counter starts again for the named script.
    r = run_detached({BAD}, "\n\n\n\n\n", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error " + BAD + " 2: error number 108\n");
    // Both are read into one form: the piped part may hold its format block.
    r = run_detached({"-D", FORM}, "", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(DEBUG_HEAD, 0), 0u) << r.err;
}

}  // namespace
