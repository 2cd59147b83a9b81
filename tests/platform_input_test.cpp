// The standard-input poller on pipes and files, both ways it answers on
// Linux: the zero time-out test, and the reader thread that Windows uses
// for a console or a pipe it cannot peek (the wine runs drive that one
// through the engine).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/input.h"
#include "test_support.h"

namespace {

struct Pipe {
    int read_end = -1, write_end = -1;
    Pipe() {
        int fds[2];
        if (pipe(fds) == 0) read_end = fds[0], write_end = fds[1];
    }
    ~Pipe() {
        close_writer();
        if (read_end >= 0) close(read_end);
    }
    void write_text(const std::string& text) const {
        ASSERT_EQ(write(write_end, text.data(), text.size()), ssize_t(text.size()));
    }
    void close_writer() {
        if (write_end >= 0) close(write_end);
        write_end = -1;
    }
};

// Ends the pipe's input before the poller goes, whatever the test did: a
// poller with a thread waits for the end of its input when it goes.
struct EndsInput {
    Pipe& pipe;
    ~EndsInput() { pipe.close_writer(); }
};

// The reader thread needs a moment to take what was written: waits for a
// yes, with a bound far beyond any scheduling delay.
bool waits_for_line(InputPoller& input) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!input.line_waiting()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string line_of(InputPoller& input, int size = 65536) {
    std::string buffer(size_t(size), 'x');
    if (!input.read_line(&buffer[0], size)) return "<end>";
    return buffer.c_str();
}

class InputPollerTest : public ::testing::TestWithParam<bool> {
   protected:
    bool threaded() const { return GetParam(); }
    void use_way(InputPoller& input) {
        if (threaded()) {
            ASSERT_TRUE(input.use_reader());
        }
        ASSERT_EQ(input.reads_in_thread(), threaded());
    }
};

// Lines as fgets gives them: one at a time with the newline, CR kept for
// the command loop to strip, a last line without its newline, then the end
// (which is itself a yes: the next read sees it at once).
TEST_P(InputPollerTest, HandsOverLinesThenTheEnd) {
    Pipe pipe;
    InputPoller input(pipe.read_end);
    EndsInput ends{pipe};
    use_way(input);
    EXPECT_FALSE(input.line_waiting());
    pipe.write_text("uci\nisready\r\nposition startpos moves e2e4\n");
    ASSERT_TRUE(waits_for_line(input));
    EXPECT_EQ(line_of(input), "uci\n");
    EXPECT_EQ(line_of(input), "isready\r\n");
    EXPECT_EQ(line_of(input), "position startpos moves e2e4\n");
    pipe.write_text("quit");
    pipe.close_writer();
    ASSERT_TRUE(waits_for_line(input));
    EXPECT_EQ(line_of(input), "quit");
    EXPECT_TRUE(input.line_waiting());
    EXPECT_EQ(line_of(input), "<end>");
    EXPECT_EQ(line_of(input), "<end>");
}

// A line longer than the buffer comes in pieces, each read as a line.
TEST_P(InputPollerTest, CutsALongLineIntoPieces) {
    Pipe pipe;
    InputPoller input(pipe.read_end, 8);
    EndsInput ends{pipe};
    use_way(input);
    pipe.write_text("abcdefghijklmnopq\nstop\n");
    pipe.close_writer();
    ASSERT_TRUE(waits_for_line(input));
    for (const char* piece : {"abcdefgh", "ijklmnop", "q\n", "stop\n", "<end>"})
        EXPECT_EQ(line_of(input, 9), piece);
}

// A file: every line, then the end.
TEST_P(InputPollerTest, ReadsAFile) {
    ScratchFolder folder("input");
    const std::string file = folder.path("commands.txt");
    std::ofstream(file) << "uci\ngo depth 3\n";
    int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        InputPoller input(fd);
        use_way(input);
        ASSERT_TRUE(waits_for_line(input));
        EXPECT_EQ(line_of(input), "uci\n");
        EXPECT_EQ(line_of(input), "go depth 3\n");
        EXPECT_EQ(line_of(input), "<end>");
    }
    close(fd);
}

// A parent may hand over its pipe in non-blocking mode: a read then waits
// for the line all the same instead of taking "no bytes now" for the end.
TEST_P(InputPollerTest, WaitsOnANonBlockingPipe) {
    Pipe pipe;
    fcntl(pipe.read_end, F_SETFL, fcntl(pipe.read_end, F_GETFL) | O_NONBLOCK);
    InputPoller input(pipe.read_end);
    EndsInput ends{pipe};
    use_way(input);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pipe.write_text("stop\n");
        pipe.close_writer();
    });
    EXPECT_EQ(line_of(input), "stop\n");
    writer.join();
    EXPECT_EQ(line_of(input), "<end>");
}

std::string way_name(const ::testing::TestParamInfo<bool>& way) { return way.param ? "Thread" : "Poll"; }
#ifdef VORMASK_INPUT_READER
// Built to read in a thread, every poller takes the thread from its start.
INSTANTIATE_TEST_SUITE_P(BothWays, InputPollerTest, ::testing::Values(true), way_name);
#else
INSTANTIATE_TEST_SUITE_P(BothWays, InputPollerTest, ::testing::Bool(), way_name);
#endif

// The thread answers yes only for a whole line: a search that asks while
// a line is half written goes on instead of waiting in the read.
TEST(InputReader, ClaimsOnlyWholeLines) {
    Pipe pipe;
    InputPoller input(pipe.read_end);
    EndsInput ends{pipe};
    ASSERT_TRUE(input.use_reader());
    pipe.write_text("isready\nsto");
    ASSERT_TRUE(waits_for_line(input));
    EXPECT_EQ(line_of(input), "isready\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(input.line_waiting());
    pipe.write_text("p\n");
    ASSERT_TRUE(waits_for_line(input));
    EXPECT_EQ(line_of(input), "stop\n");
    pipe.close_writer();
}

// A writer that sends far more than the thread keeps (four pieces) loses
// nothing and gets nothing out of order: the thread stops reading until
// lines are taken, and the pipe holds the rest.
TEST(InputReader, KeepsEveryLineOfAFlood) {
    Pipe pipe;
    InputPoller input(pipe.read_end, 16);
    EndsInput ends{pipe};
    ASSERT_TRUE(input.use_reader());
    const int LINES = 20000;
    std::thread writer([&] {
        std::string text;
        for (int i = 0; i < LINES; i++) text += "isready " + std::to_string(i) + "\n";
        pipe.write_text(text);
        pipe.close_writer();
    });
    int seen = 0;
    for (std::string line; (line = line_of(input, 17)) != "<end>"; seen++)
        if (line != "isready " + std::to_string(seen) + "\n") {
            ADD_FAILURE() << "line " << seen << " read as " << line;
            break;
        }
    writer.join();
    EXPECT_EQ(seen, LINES);
}

}  // namespace
