// The error record and report, the exit-handler list, the bounded heap,
// and reading text files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "driver/exit_handlers.h"
#include "errors/error_report.h"
#include "platform/heap.h"
#include "platform/streams.h"
#include "platform/text_file.h"

namespace {

// Tests basic services: the error record and its report, the exit-handler list, the heap with a
// limit, and reading text files line by line. The first three keep global state, so their tests
// bring it to a known start and clear it again at the end. temp_file writes the given bytes to a
// new file under /tmp and returns its path; the calling test must unlink it.
std::string temp_file(const std::string& bytes) {
    // mkstemp overwrites the six X's in place, so this has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/zarvel-foundation-XXXXXX";
    int fd = mkstemp(path);
    // EXPECT and not ASSERT: a fatal GoogleTest check can only stand in a function returning void.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
}

class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override { reset_error_record(); }
    // Runs even when a failed check ended the test early, so neither the record nor captured text
    // reaches the next test.
    void TearDown() override {
        reset_error_record();
        std_output().capture_take();
        message_stream().capture_take();
    }
    // Raises the error as a parser would and returns the report's bytes
    // on standard error and standard output.
    std::pair<std::string, std::string> report() {
        message_stream().capture_begin();
        std_output().capture_begin();
        report_error();
        std::string out = std_output().capture_take();
        return {message_stream().capture_take(), out};
    }
};

TEST_F(ErrorReport, RaisingFillsTheRecordAndEndsWithItsStatus) {
    try {
        raise_error_ctx(ERR_FIELD_PLACED_TWICE, " (\x91\xe6 %d \x97\x93)", 7);  // " (第 7 欄)"
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(error_record.number, 101);
    EXPECT_STREQ(error_record.context, " (\x91\xe6 7 \x97\x93)");
    try {
        raise_out_of_memory(OOM_COMMAND_BUFFER);
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 2);
    }
    EXPECT_EQ(error_record.oom_site, 21);
}

TEST_F(ErrorReport, ContextIsCutToNineteenBytesWithoutSplittingACharacter) {
    // 18 ASCII bytes then a double-byte character: it does not fit whole.
    try {
        raise_error_ctx(ERR_FKEY_NUMBER_RANGE, "%s", "abcdefghijklmnopqr\x83\x41");
    } catch (const ProgramExit&) {
    }
    EXPECT_STREQ(error_record.context, "abcdefghijklmnopqr");
    // A lead byte without its second byte is a byte of its own: kept.
    try {
        // \x82 opens a double-byte character in Shift_JIS, but the ' behind it (0x27) can't be a
        // second byte, so the two aren't taken as a pair.
        raise_error_ctx(ERR_PREFIX_KEY_CLASS, " (`%c')", '\x82');
    } catch (const ProgramExit&) {
    }
    EXPECT_STREQ(error_record.context, " (`\x82')");
}

TEST_F(ErrorReport, MessageFileLookups) {
    std::string hlp = temp_file("# comment line\n14:no number\r\n108:bad line\n 9x:odd\n");
    struct Case {
        int number;
        const char* file;
        const char* expected;
    } cases[] = {
        {108, hlp.c_str(), "Error form.zvl 12: bad line\n"},
        {14, hlp.c_str(), "Error form.zvl 12: no number\n"},
        {61, hlp.c_str(), "Error form.zvl 12: unknown error\n"},
        {108, "/nonexistent/zarvel.hlp", "Error form.zvl 12: error number 108\n"},
    };
    for (const Case& c : cases) {
        reset_error_record();
        error_record.message_file = c.file;
        set_source_name("form.zvl");
        error_record.line = 12;
        error_record.number = static_cast<int16_t>(c.number);
        EXPECT_EQ(report().first, c.expected) << c.number;
    }
    unlink(hlp.c_str());
}

TEST_F(ErrorReport, ContextFollowsTheMessage) {
    std::string hlp = temp_file("101:twice\n");
    error_record.message_file = hlp;
    try {
        raise_error_ctx(ERR_FIELD_PLACED_TWICE, " (\x91\xe6 %d \x97\x93)", 7);
    } catch (const ProgramExit&) {
    }
    // No source name or line was set, so the report falls back to <command line> and 0. The
    // context goes between the message and the line end.
    EXPECT_EQ(report().first, "Error <command line> 0: twice (\x91\xe6 7 \x97\x93)\n");
    unlink(hlp.c_str());
}

TEST_F(ErrorReport, SettingESendsTheReportToStandardOutputButNotOutOfMemory) {
    error_record.to_stdout = true;
    error_record.number = 14;
    auto [err, out] = report();
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "Error <command line> 0: error number 14\n");
    error_record.oom_site = 5;
    std::tie(err, out) = report();
    EXPECT_EQ(err, "zarvel error: out of memory (#5)\n");
    EXPECT_EQ(out, "");
}

TEST_F(ErrorReport, NothingStoredWritesNothing) {
    auto [err, out] = report();
    EXPECT_EQ(err + out, "");
}

TEST(MessageFilePath, ExeSuffixIsReplacedAnyOtherPathGetsHlpAppended) {
    struct Case {
        const char* program;
        const char* expected;
    } cases[] = {
        {"C:\\BIN\\ZARVEL.EXE", "C:\\BIN\\ZARVEL.HLP"},
        {"/usr/local/bin/zarvel", "/usr/local/bin/zarvel.hlp"},
        {"a.exe", "a.hlp"},
        {".exe", ".exe.hlp"},
        {"x.Exe", "x.Hlp"},
    };
    for (const Case& c : cases) {
        set_message_file(c.program);
        EXPECT_EQ(error_record.message_file, c.expected) << c.program;
    }
    reset_error_record();
}

// Handlers take no arguments, so they log their runs here; a test must clear it first.
std::string order;
void first() { order += "1"; }
void second() { order += "2"; }
// Logs before exit_program, which ends this handler but must not keep the remaining ones from
// running.
void ending() {
    order += "3";
    exit_program(7);
}

TEST(ExitHandlers, RunInReverseOrderEvenWhenOneEndsTheProgram) {
    reset_exit_handlers();
    order.clear();
    ASSERT_TRUE(register_exit_handler(first));
    ASSERT_TRUE(register_exit_handler(ending));
    ASSERT_TRUE(register_exit_handler(second));
    // The last registered runs first: second, ending, first give "231". The 7 passed to
    // exit_program comes back as the result, and first still runs after it.
    EXPECT_EQ(run_exit_handlers(), 7);
    EXPECT_EQ(order, "231");
    EXPECT_EQ(run_exit_handlers(), -1);  // each runs once
    // The run has emptied the list, so all places are free again, and one function may fill them
    // all; one more is refused.
    for (int i = 0; i < MAX_EXIT_HANDLERS; ++i) EXPECT_TRUE(register_exit_handler(first));
    EXPECT_FALSE(register_exit_handler(first));
    reset_exit_handlers();
}

TEST(BoundedHeap, RefusesPastTheLimitAndGivesBackWhatIsFreed) {
    heap_reset_accounting();
    heap_set_limit(4096);
    void* a = heap_alloc(1000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(a)[999], 0);  // zero-filled
    EXPECT_FALSE(heap_can_alloc(4096));
    // 1000 + 3500 is over 4096, so this returns null. The refused request must not be counted:
    // once a is freed, the use is back to 0.
    void* b = heap_alloc(3500);
    EXPECT_EQ(b, nullptr);
    heap_free(a);
    EXPECT_EQ(heap_in_use(), 0u);
    EXPECT_TRUE(heap_can_alloc(3500));
    heap_reset_accounting();
}

TEST(BoundedHeap, LimitFromTheEnvironment) {
    // K stands for 1024 bytes, so 3K is 3072; a value that isn't a number gives 64 MB.
    struct Case {
        const char* value;
        std::size_t limit;
    } cases[] = {{"2048", 2048}, {"3K", 3072}, {"1M", 1u << 20}, {"junk", 64u << 20}};
    for (const Case& c : cases) {
        heap_reset_accounting();
        setenv("ZARVELHEAP", c.value, 1);
        heap_limit_from_environment();
        EXPECT_TRUE(heap_can_alloc(c.limit - 64)) << c.value;
        // Refused although nothing is in use: a block costs more than its requested size, and the
        // check above shows that 64 bytes cover the difference.
        EXPECT_FALSE(heap_can_alloc(c.limit)) << c.value;
    }
    unsetenv("ZARVELHEAP");
    heap_reset_accounting();
}

TEST(TextFileLines, CrLfLinesAndLongLinesInPieces) {
    std::string long_line(300, 'x');
    std::string path = temp_file("one\r\ntwo\n" + long_line + "\nlast");
    TextFile* file = text_open(path.c_str());
    ASSERT_NE(file, nullptr);
    // Holds 255 bytes and the closing zero, so the long line, 301 bytes with its \n, arrives as
    // 255 and 46.
    char buf[256];
    std::vector<std::string> lines;
    while (text_read_line(file, buf, sizeof buf)) lines.push_back(buf);
    // Closed before the checks, since a failed ASSERT leaves the test at once.
    text_close(file);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "one\n");
    EXPECT_EQ(lines[1], "two\n");
    EXPECT_EQ(lines[2], std::string(255, 'x'));
    EXPECT_EQ(lines[3], std::string(45, 'x') + "\n");
    EXPECT_EQ(lines[4], "last");
    unlink(path.c_str());
}

TEST(TextFileLines, ADirectoryIsNoFile) { EXPECT_EQ(text_open("/tmp"), nullptr); }

}  // namespace
