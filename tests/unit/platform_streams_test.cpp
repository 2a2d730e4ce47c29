// The streams' writes: a descriptor that takes only part of a write, or
// none for a while (non-blocking and full), still gets every byte in order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/streams.h"

namespace {

TEST(PlatformStreams, AFullNonBlockingDescriptorGetsEveryByte) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
    std::string sent;
    for (int i = 0; sent.size() < 1 << 20; ++i) sent += std::to_string(i) + ' ';
    std::string got;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            usleep(200);  // slower than the writer: the pipe fills up
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    });
    {
        OutStream out(fds[1]);
        out.write(sent.data(), sent.size());
        EXPECT_TRUE(out.flush());
        EXPECT_FALSE(out.failed());
    }
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

}  // namespace
