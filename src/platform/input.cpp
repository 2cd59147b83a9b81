#include "platform/input.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// One read of what the input holds, at most size bytes, waiting for at least
// one: the count, or 0 at the end of the input. The end is an end of file or
// a broken pipe; any other error counts as the end too, since nothing more
// can be read.
long read_some(InputHandle input, char* buffer, int size) {
#ifdef _WIN32
    // No bytes is the end, as for the runtime's own reads: wine answers so
    // at the end of a pipe, where Windows reports a broken pipe.
    DWORD got = 0;
    if (!ReadFile(input, buffer, DWORD(size), &got, nullptr)) return 0;
    return long(got);
#else
    for (;;) {
        ssize_t got = read(input, buffer, size_t(size));
        if (got >= 0) return long(got);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A parent left the descriptor non-blocking: wait for bytes.
            pollfd p{input, POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        return 0;
    }
#endif
}

}  // namespace

// Reads the input in a thread of its own and keeps what it read until the
// command loop asks for it. It stops reading while it holds a few pieces,
// so a writer that floods the engine meets a full pipe, as without it.
class LineReader {
   public:
    LineReader(InputHandle input, int piece_length)
        : input_(input), piece_length_(piece_length), limit_(size_t(piece_length) * 4) {
        bytes_.reserve(limit_ + CHUNK);
    }

    ~LineReader() {
        if (thread_.joinable()) thread_.join();
    }

    bool start() {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    bool line_ready() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ready();
    }

    bool read_line(char* line, int size) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return ready(); });
        if (bytes_.empty()) return false;
        size_t take = std::min(bytes_.size(), size_t(size - 1));
        size_t newline = bytes_.find('\n');
        if (newline != std::string::npos) take = std::min(take, newline + 1);
        std::memcpy(line, bytes_.data(), take);
        line[take] = '\0';
        bytes_.erase(0, take);
        room_.notify_one();
        return true;
    }

   private:
    static constexpr int CHUNK = 4096;

    bool ready() const {
        return ended_ || bytes_.size() >= size_t(piece_length_) || bytes_.find('\n') != std::string::npos;
    }

    void run() {
        char chunk[CHUNK];
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                room_.wait(lock, [this] { return bytes_.size() < limit_; });
            }
            long got = read_some(input_, chunk, CHUNK);
            std::lock_guard<std::mutex> lock(mutex_);
            if (got <= 0) {
                ended_ = true;
                changed_.notify_one();
                return;
            }
            bytes_.append(chunk, size_t(got));
            changed_.notify_one();
        }
    }

    InputHandle input_;
    int piece_length_;
    size_t limit_;
    std::mutex mutex_;
    std::condition_variable changed_;  // bytes came, or the end
    std::condition_variable room_;     // bytes were taken
    std::string bytes_;
    bool ended_ = false;
    std::thread thread_;
};

InputPoller::InputPoller(InputHandle input, int piece_length) : input_(input), piece_length_(piece_length) {
#ifdef _WIN32
    switch (GetFileType(input)) {
        case FILE_TYPE_DISK:
            way_ = Way::READY;
            break;
        case FILE_TYPE_PIPE:
            way_ = Way::PEEK;
            peek_buffer_.resize(size_t(piece_length));
            break;
        default:
            // A console counts key strokes, not lines (and focus and menu
            // events as well): a count would claim a line that has not been
            // typed. A missing handle fails its first read, which ends the input.
            way_ = Way::READER;
            break;
    }
#else
    way_ = Way::POLL;
#endif
#ifdef VORMASK_INPUT_READER
    way_ = Way::READER;
#endif
    if (way_ == Way::READER) {
        way_ = Way::POLL;  // use_reader decides
        use_reader();
    }
}

InputPoller::~InputPoller() = default;

bool InputPoller::use_reader() {
    if (way_ == Way::READER) return true;
    reader_ = std::make_unique<LineReader>(input_, piece_length_);
    if (reader_->start()) {
        way_ = Way::READER;
        return true;
    }
    reader_.reset();
    way_ = Way::NONE;
    return false;
}

bool InputPoller::line_waiting() {
    switch (way_) {
        case Way::READER:
            return reader_->line_ready();
        case Way::READY:
            return true;
        case Way::NONE:
            return false;
        case Way::POLL: {
#ifndef _WIN32
            // The end of input also reads as waiting: the next read sees it.
            pollfd p{input_, POLLIN, 0};
            return poll(&p, 1, 0) > 0;
#else
            return false;
#endif
        }
        case Way::PEEK: {
#ifdef _WIN32
            DWORD total = 0;
            if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &total, nullptr)) {
                // The writer has gone: the next read sees the end at once.
                if (GetLastError() == ERROR_BROKEN_PIPE) return true;
                // This pipe cannot be peeked (wine's pipes from outside answer
                // ERROR_NOT_SUPPORTED), which says nothing about its bytes.
                return use_reader() && reader_->line_ready();
            }
            if (total == 0) return false;
            // Only a whole line: the read after a yes must not wait for the
            // rest of one that is still being written.
            DWORD got = 0;
            DWORD want = std::min(total, DWORD(piece_length_));
            if (!PeekNamedPipe(input_, peek_buffer_.data(), want, &got, nullptr, nullptr)) return false;
            return got >= DWORD(piece_length_) || std::memchr(peek_buffer_.data(), '\n', got);
#else
            return false;
#endif
        }
    }
    return false;
}

// One byte straight from the input: 1, or 0 at its end.
int InputPoller::read_byte(char& c) { return read_some(input_, &c, 1) > 0 ? 1 : 0; }

bool InputPoller::read_line(char* line, int size) {
    if (size < 2) return false;
    if (way_ == Way::READER) return reader_->read_line(line, size);
    // Byte by byte, so that nothing read stays in a buffer that the next
    // test of the input could not see.
    int length = 0;
    char c;
    while (length < size - 1 && read_byte(c)) {
        line[length++] = c;
        if (c == '\n') break;
    }
    line[length] = '\0';
    return length > 0;
}

namespace {

InputPoller& standard_input() {
    // Never destroyed: its thread may still wait for input when the process ends.
#ifdef _WIN32
    static InputPoller* poller = new InputPoller(GetStdHandle(STD_INPUT_HANDLE));
#else
    static InputPoller* poller = new InputPoller(0);
#endif
    return *poller;
}

}  // namespace

bool input_available() { return standard_input().line_waiting(); }

bool input_read_line(char* line, int size) { return standard_input().read_line(line, size); }
