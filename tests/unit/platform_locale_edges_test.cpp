// The places where bytes enter in a UTF-8 locale: script files and their
// names, the search path, environment values, files written by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "driver/startup.h"
#include "errors/error_report.h"
#include "model/records.h"
#include "platform/file_replace.h"
#include "platform/locale_codec.h"
#include "platform/system.h"
#include "platform/text_file.h"
#include "script/script_reader.h"
#include "tests/unit/test_form.h"

namespace {

// 東京 and 会議 in UTF-8 and in Shift-JIS.
const std::string TOKYO_UTF8 = "\xE6\x9D\xB1\xE4\xBA\xAC";
const std::string TOKYO_SJIS = "\x93\x8C\x8B\x9E";
const std::string MEETING_UTF8 = "\xE4\xBC\x9A\xE8\xAD\xB0";
const std::string MEETING_SJIS = "\x89\xEF\x8B\x63";

// Runs each test with UTF-8 selected and a fresh directory, which TearDown removes along with any
// change to the search path.
class LocaleEdges : public ::testing::Test {
protected:
    void SetUp() override {
        reset_global_state();
        ASSERT_TRUE(codec_select("UTF-8"));
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/zvloc-XXXXXX";
        dir_ = mkdtemp(pattern);
        const char* path = std::getenv("ZARVELPATH");
        // Kept apart from the value, so that a variable that was unset is unset again and not left
        // as an empty string.
        had_path_ = path != nullptr;
        if (path) old_path_ = path;
    }
    void TearDown() override {
        if (had_path_) {
            setenv("ZARVELPATH", old_path_.c_str(), 1);
        } else {
            unsetenv("ZARVELPATH");
        }
        unsetenv("ZV_LOCALE_TEST");
        std::filesystem::remove_all(dir_);
        reset_global_state();
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path p = std::filesystem::path(dir_) / name;
        // A name may carry a directory of its own, as in the search path test, and opening the
        // stream would not create it.
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // a test opens it.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(std::filesystem::path(dir_) / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads a script found by name (as the program holds it); the first
    // screen line it gave without the field's blanks, or "(not found)".
    std::string first_screen_line(const std::string& name) {
        TextFileHandle file(open_script(name.c_str()));
        if (!file) return "(not found)";
        read_script(reader(), file.get());
        if (!form().screen_lines.next) return "(none)";
        std::string line = form().screen_lines.next->text;
        // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which
        // yields an empty string.
        return line.substr(0, line.find_last_not_of(' ') + 1);
    }

    std::string dir_;
    bool had_path_ = false;
    std::string old_path_;
};

TEST_F(LocaleEdges, Utf8ScriptNamedInUtf8IsFoundAlongAUtf8PathAndConverted) {
    write(TOKYO_UTF8 + "/" + MEETING_UTF8 + ".zvl", "format\n" + MEETING_UTF8 + " >1>>\n.\n>1\n");
    setenv("ZARVELPATH", (dir_ + "/" + TOKYO_UTF8).c_str(), 1);
    // The name comes in converted, as an argument does.
    EXPECT_EQ(first_screen_line(codec_in(MEETING_UTF8)), MEETING_SJIS);
    // The path found is recorded in internal bytes too, with both the directory and the file name
    // converted.
    EXPECT_EQ(std::string(error_record.source), codec_in(dir_) + "/" + TOKYO_SJIS + "/" + MEETING_SJIS + ".zvl");
}

TEST_F(LocaleEdges, ShiftJisScriptIsReadUnchanged) {
    write("old.zvl", "format\n" + MEETING_SJIS + " >1>>\n.\n>1\n");
    // The script's text starts with 0x89, which cannot begin a UTF-8 character, so the bytes are
    // kept. The name is given without its .zvl ending.
    EXPECT_EQ(first_screen_line(dir_ + "/old"), MEETING_SJIS);
}

TEST_F(LocaleEdges, NamesWithBytesInvalidInUtf8AreFoundByTheirOwnBytes) {
    // The literal is split because a hex escape takes in every hex digit after it, and c, a and f
    // are all hex digits.
    const std::string name = "bad\xFF" "caf\xC3\xA9";
    write(name + ".zvl", "format\nx >1>>\n.\n>1\n");
    // codec_in turns both 0xFF and é into user codes, so the file is found only if opening it
    // turns them back into the exact bytes.
    EXPECT_EQ(first_screen_line(codec_in(dir_ + "/" + name)), "x");
}

TEST_F(LocaleEdges, EnvironmentValuesComeInConverted) {
    setenv("ZV_LOCALE_TEST", ("/srv/" + TOKYO_UTF8).c_str(), 1);
    EXPECT_EQ(std::string(env_get("ZV_LOCALE_TEST")), "/srv/" + TOKYO_SJIS);
    EXPECT_EQ(env_get("ZV_LOCALE_UNSET"), nullptr);
    codec_reset();
    // The same variable is read again after the reset, so a result converted by the earlier call
    // must not be handed back.
    EXPECT_EQ(std::string(env_get("ZV_LOCALE_TEST")), "/srv/" + TOKYO_UTF8) << "no conversion in the C locale";
}

TEST_F(LocaleEdges, FilesWrittenByNameGoToTheUtf8Name) {
    std::string internal = codec_in(dir_ + "/" + TOKYO_UTF8 + ".his");
    int error = 0;
    ASSERT_EQ(file_replace(internal, "text\n", error), ReplaceResult::Done);
    EXPECT_EQ(read(TOKYO_UTF8 + ".his"), "text\n");
    // The resolved name is again as the program holds it.
    EXPECT_EQ(file_target(internal).path, codec_in(std::filesystem::canonical(dir_).string()) + "/" + TOKYO_SJIS + ".his");
}

TEST_F(LocaleEdges, TextFileReadsUtf8OrShiftJisByContent) {
    struct {
        std::string bytes, lines;
    } cases[] = {
        {"a\r\n" + TOKYO_UTF8 + "\n", "a\n|" + TOKYO_SJIS + "\n|"},
        {"a\r\n" + TOKYO_SJIS + "\n", "a\n|" + TOKYO_SJIS + "\n|"},
        {"no end " + MEETING_UTF8, "no end " + MEETING_SJIS + "|"},
    };
    for (const auto& c : cases) {
        write("t.txt", c.bytes);
        TextFileHandle file(text_open((dir_ + "/t.txt").c_str()));
        ASSERT_TRUE(file);
        std::string lines;
        char buf[256];
        while (text_read_line(file.get(), buf, sizeof buf)) lines += std::string(buf) + "|";
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
