// Reading text files line by line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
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

std::vector<std::string> whole_lines(TextFile* file) {
    std::vector<std::string> lines;
    std::string line;
    while (text_read_whole_line(file, line)) lines.push_back(line);
    return lines;
}

// The file is read in pieces of its own; a CR at the end of one is still
// dropped before the LF that starts the next, and kept before anything else.
TEST(TextFileLines, ACrAtTheEndOfAReadPieceIsJudgedByTheNextByte) {
    for (std::size_t before : {8190u, 8191u, 8192u}) {
        std::string first(before, 'a');
        std::string path = temp_file(first + "\r\nb\rc\r\n\r");
        TextFile* file = text_open(path.c_str());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(whole_lines(file), (std::vector<std::string>{first, "b\rc", "\r"})) << before;
        text_close(file);
        unlink(path.c_str());
    }
}

// A FIFO gives what its writer has written so far; the lines come out
// whole, and the file ends when the writer closes it.
TEST(TextFileLines, AFifoWrittenInPiecesReadsAsTheWholeText) {
    std::string path = temp_file("");
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::thread writer([&] {
        int fd = open(path.c_str(), O_WRONLY);
        for (const char* piece : {"one\r", "\ntw", "o\nthree"}) {
            EXPECT_GT(write(fd, piece, std::strlen(piece)), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(fd);
    });
    TextFile* file = text_open(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(whole_lines(file), (std::vector<std::string>{"one", "two", "three"}));
    text_close(file);
    writer.join();
    unlink(path.c_str());
}

// Files installed in memory read exactly as the same bytes on disk.
TEST(TextFileLines, AFileInMemoryReadsAsOnDisk) {
    const std::string bytes = "x\r\ny\n\nz";
    std::map<std::string, std::string> files{{"form", bytes}, {"empty", ""}};
    text_files_from_memory(&files);
    TextFile* file = text_open("form");
    TextFile* empty = text_open("empty");
    EXPECT_EQ(text_open("elsewhere"), nullptr);
    text_files_from_memory(nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(whole_lines(file), (std::vector<std::string>{"x", "y", "", "z"}));
    EXPECT_TRUE(whole_lines(empty).empty());
    text_close(file);
    text_close(empty);
}

}  // namespace
