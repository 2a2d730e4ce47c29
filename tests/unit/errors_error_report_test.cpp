// The error record, the report written at exit and the message file path.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "errors/error_report.h"
#include "platform/streams.h"
#include "tests/unit/temp_file.h"

namespace {

// Checks how a raised error is stored in the global error_record, how report_error turns that
// record into text, and how the message file's path is derived from the program's path. Raising
// throws ProgramExit with the exit status, so the tests catch it and then look at the record or
// call report(), which captures both output streams. The record outlives a test, which is why the
// fixture resets it before and after.
class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override { reset_error_record(); }
    void TearDown() override {
        reset_error_record();
        std_output().capture_take();
        message_stream().capture_take();
    }
    // Raises the error as a parser would and returns the report's bytes
    // on standard error and standard output.
    std::pair<std::string, std::string> report() {
        // Both captures must be running before report_error writes, since the record decides which
        // stream gets the text; the other one comes back empty.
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
        raise_out_of_memory(OOM_FILE_NAME);
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 2);
    }
    EXPECT_EQ(error_record.oom_site, 12);
}

TEST_F(ErrorReport, ContextIsCutToNineteenBytesWithoutSplittingACharacter) {
    // 18 ASCII bytes then a double-byte character: it does not fit whole.
    try {
        // 18 + 2 = 20 bytes, one over the limit of 19. Cutting at byte 19 would leave the lead
        // byte \x83 alone, so the whole character goes.
        raise_error_ctx(ERR_FKEY_NUMBER_RANGE, "%s", "abcdefghijklmnopqr\x83\x41");
    } catch (const ProgramExit&) {
    }
    EXPECT_STREQ(error_record.context, "abcdefghijklmnopqr");
    // A lead byte without its second byte is a byte of its own: kept.
    try {
        raise_error_ctx(ERR_PREFIX_KEY_CLASS, " (`%c')", '\x82');
    } catch (const ProgramExit&) {
    }
    EXPECT_STREQ(error_record.context, " (`\x82')");
}

TEST_F(ErrorReport, MessageFileLookups) {
    // The \r\n line must come out without its \r. Number 61 has no line here and gives "unknown
    // error", while a file that can't be opened leaves just the number.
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
    EXPECT_EQ(report().first, "Error <command line> 0: twice (\x91\xe6 7 \x97\x93)\n");
    unlink(hlp.c_str());
}

TEST_F(ErrorReport, SettingESendsTheReportToStandardOutputButNotOutOfMemory) {
    error_record.to_stdout = true;
    error_record.number = 14;
    auto [err, out] = report();
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "Error <command line> 0: error number 14\n");
    // Number 14 is still stored and to_stdout still set: the out-of-memory report wins over both
    // and goes to standard error.
    error_record.oom_site = 5;
    std::tie(err, out) = report();
    EXPECT_EQ(err, "zarvel error: out of memory (#5)\n");
    EXPECT_EQ(out, "");
}

TEST_F(ErrorReport, NothingStoredWritesNothing) {
    auto [err, out] = report();
    EXPECT_EQ(err + out, "");
}

// Each suffix letter keeps its case: x.Exe gives x.Hlp, E to H, x to l, e to p. A bare .exe has no
// name before the suffix, so it gets .hlp appended like any other path.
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
    // There is no fixture here, so the test itself clears the path it left in the shared record.
    reset_error_record();
}

}  // namespace
