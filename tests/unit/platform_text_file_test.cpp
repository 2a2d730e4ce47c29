// Reading text files line by line.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "platform/text_file.h"
#include "tests/unit/temp_file.h"

namespace {

TEST(TextFileLines, CrLfLinesAndLongLinesInPieces) {
    std::string long_line(300, 'x');
    std::string path = temp_file("one\r\ntwo\n" + long_line + "\nlast");
    TextFile* file = text_open(path.c_str());
    ASSERT_NE(file, nullptr);
    // A buffer of 256 bytes holds 255 characters and the terminator, so the line of 300 comes back
    // as 255, then 45 and its newline.
    char buf[256];
    std::vector<std::string> lines;
    while (text_read_line(file, buf, sizeof buf)) lines.push_back(buf);
    text_close(file);
    ASSERT_EQ(lines.size(), 5u);
    // The \r before \n is dropped, so both line endings read alike.
    EXPECT_EQ(lines[0], "one\n");
    EXPECT_EQ(lines[1], "two\n");
    EXPECT_EQ(lines[2], std::string(255, 'x'));
    EXPECT_EQ(lines[3], std::string(45, 'x') + "\n");
    // A last line without a newline is still delivered, and none is added.
    EXPECT_EQ(lines[4], "last");
    unlink(path.c_str());
}

TEST(TextFileLines, ADirectoryIsNoFile) { EXPECT_EQ(text_open("/tmp"), nullptr); }

}  // namespace
