#pragma once
// Standard input as the command loop sees it: one line per read, and a test
// that tells without blocking whether a line is waiting, so that a running
// search can take "stop" or "ponderhit" and go on otherwise.
#include <memory>
#include <vector>

// A line longer than this is handed over in pieces of this many characters,
// each one read as a line.
constexpr int INPUT_PIECE_LENGTH = 65535;

#ifdef _WIN32
using InputHandle = void*;  // a HANDLE
#else
using InputHandle = int;  // a file descriptor
#endif

class LineReader;

// Lines from one input. How "is a line waiting?" is answered depends on the
// kind of input: poll() on Linux; on Windows a peek at a pipe, and for a
// file always yes (a read never waits there). Where none of these holds (a
// console, a pipe that cannot be peeked, as wine's are) a thread of its own
// reads the input and keeps the complete lines until they are asked for.
// The end of input is taken only from an end of file or a broken pipe.
class InputPoller {
   public:
    explicit InputPoller(InputHandle input, int piece_length = INPUT_PIECE_LENGTH);
    // With a reader thread, only once its input has ended: the thread is joined.
    ~InputPoller();
    InputPoller(const InputPoller&) = delete;
    InputPoller& operator=(const InputPoller&) = delete;

    // True when read_line would not wait: a line (or a piece of
    // piece_length characters) is there, or the input has ended. Never
    // blocks. With poll() one byte is enough, and read_line then waits
    // for the rest of its line.
    bool line_waiting();

    // Reads one line as fgets(line, size, ...) would: at most size - 1
    // characters, the newline kept when it fits, then a NUL. Waits for the
    // line. False at the end of the input (or after a read error), when
    // nothing is left.
    bool read_line(char* line, int size);

    // From now on a thread reads the input, whatever kind it is. False when
    // the thread could not be started: line_waiting then says no (commands
    // wait until the search ends) and read_line reads directly.
    bool use_reader();
    bool reads_in_thread() const { return way_ == Way::READER; }

   private:
    enum class Way { POLL, PEEK, READY, READER, NONE };
    int read_byte(char& c);

    InputHandle input_;
    int piece_length_;
    Way way_;
    std::vector<char> peek_buffer_;  // Windows pipes: what a peek shows
    std::unique_ptr<LineReader> reader_;
};

// Standard input's poller, made at the first call. Built with
// VORMASK_INPUT_READER, it reads in a thread on every platform.
bool input_available();
bool input_read_line(char* line, int size);
