#pragma once
// Runs the engine as a real child process for protocol tests: its own fresh
// temporary working directory, stdin and stdout through pipes, every read
// bounded by a time-out so that a silent or hung engine fails the test
// instead of hanging it. Linux only (fork/exec), like the test suite.
//
//     EngineProcess engine;                        // makes the directory
//     engine.write_file("vormask.cfg", "...");     // optional, before start
//     ASSERT_TRUE(engine.start());
//     engine.send("uci");
//     std::vector<std::string> lines;
//     ASSERT_TRUE(engine.read_until("uciok", lines));
//     engine.close_input();
//     EXPECT_EQ(engine.wait_exit(), 0);
//
// The child's stderr is left on the test's stderr, so sanitizer reports show
// in the test output. The destructor ends the child's input, kills it when it
// does not exit, and removes the directory.
//
// Another build of the engine can stand in for the one built with the
// tests: VORMASK_TEST_ENGINE names its program, VORMASK_TEST_LAUNCHER a
// program that runs it (scripts/wine-tests.sh runs the Windows builds with
// "wine" so), and VORMASK_TEST_FAKE_EGBB_DIR and VORMASK_TEST_EGBB_LIBRARY
// the stand-in and the real bitbase libraries built for it.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

inline std::string test_setting(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : otherwise;
}

// The program the child-process tests drive, and what runs it ("" when it
// runs itself).
inline std::string test_engine_program() { return test_setting("VORMASK_TEST_ENGINE", VORMASK_ENGINE_PATH); }
inline std::string test_engine_launcher() { return test_setting("VORMASK_TEST_LAUNCHER", ""); }

// Every time-out of a read or a wait is multiplied by this: the time-outs only
// catch a silent engine, and a sanitizer build, an engine under wine or a
// loaded two-core machine takes several times as long for the same search.
// VORMASK_TEST_TIMEOUT_SCALE sets it (a whole number, 1 to 20).
inline int test_timeout_scale() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int built = 3;
#else
    constexpr int built = 1;
#endif
    const std::string text = test_setting("VORMASK_TEST_TIMEOUT_SCALE", "");
    int scale = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || scale > 20) return built;
        scale = scale * 10 + (c - '0');
    }
    return scale >= 1 && scale <= 20 ? scale : built;
}

// Whether that program is a Windows one, which names its bitbase library and
// joins folder and file names in its own way.
inline bool is_windows_program(const std::string& program) {
    return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}
inline bool test_engine_is_windows() { return is_windows_program(test_engine_program()); }
inline std::string test_engine_library_name() {
    return test_engine_is_windows() ? "egbbdll.dll" : "egbbso.so";
}
inline char test_engine_separator() { return test_engine_is_windows() ? '\\' : '/'; }

class EngineProcess {
   public:
    static constexpr int DEFAULT_TIMEOUT_MS = 10000;

    explicit EngineProcess(std::string program = test_engine_program())
        : program_(std::move(program)),
          launcher_(test_engine_launcher()),
          windows_(is_windows_program(program_)) {}

    // The end of its input ends the engine as a GUI's exit would, through
    // its own exit path (a coverage build writes its counts there); one that
    // has not ended a second later is killed.
    ~EngineProcess() {
        close_fd(to_child_);
        if (pid_ > 0 && !exited_) wait_exit(1000);
        close_fd(from_child_);
    }

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // The working directory of the child; empty if it could not be made.
    const std::string& dir() const { return scratch_.dir(); }
    std::string path(const std::string& name) const { return scratch_.path(name); }

    bool write_file(const std::string& name, const std::string& contents) const {
        std::ofstream out(path(name), std::ios::binary);
        out << contents;
        return bool(out);
    }

    bool copy_file(const std::string& source, const std::string& name) const {
        std::error_code error;
        std::filesystem::copy_file(source, path(name), std::filesystem::copy_options::overwrite_existing,
                                   error);
        return !error;
    }

    bool file_exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    // Whole file as bytes; empty when it does not exist. A Windows program
    // writes text files in text mode: their CR LF line ends read as LF.
    std::string read_file(const std::string& name) const { return text_of(read_text(path(name))); }

    // Caps the child's address space (setrlimit RLIMIT_AS) from its start;
    // 0 leaves it as it is. Set before start(). Not for sanitizer builds,
    // which reserve far more address space than they use.
    void set_address_space_limit(uint64_t bytes) { address_space_limit_ = bytes; }

    // Lets the child run only on the first `count` processors this process
    // may run on (as "taskset" would); 0 leaves it as it is. Set before
    // start(). False when this process may run on fewer.
    bool set_processor_limit(int count) {
        cpu_set_t own;
        CPU_ZERO(&own);
        if (sched_getaffinity(0, sizeof own, &own) != 0) return false;
        CPU_ZERO(&affinity_);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; cpu++)
            if (CPU_ISSET(cpu, &own)) {
                CPU_SET(cpu, &affinity_);
                taken++;
            }
        processor_limit_ = count;
        return taken == count;
    }

    // The child's process id, or -1 before start().
    pid_t pid() const { return pid_; }

    // Threads of the running child (from /proc), or -1 when they cannot be counted.
    int thread_count() const {
        std::error_code error;
        std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid_) + "/task", error);
        if (error) return -1;
        int count = 0;
        for (const auto& task : tasks) {
            (void)task;
            count++;
        }
        return count;
    }

    // Resident memory of the running child in bytes (VmRSS), or 0 when unknown.
    uint64_t resident_bytes() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, 6, "VmRSS:") == 0)
                return uint64_t(std::strtoull(line.c_str() + 6, nullptr, 10)) * 1024;
        return 0;
    }

    // Starts the program in dir(). Returns false when the directory, the pipes
    // or the fork failed; an exec failure shows as exit status 127.
    bool start() {
        if (scratch_.dir().empty() || pid_ > 0) return false;
        // A write to an engine that has already exited must fail, not kill the test.
        signal(SIGPIPE, SIG_IGN);
        int in_pipe[2], out_pipe[2];
        if (pipe2(in_pipe, O_CLOEXEC) != 0) return false;
        if (pipe2(out_pipe, O_CLOEXEC) != 0) {
            ::close(in_pipe[0]);
            ::close(in_pipe[1]);
            return false;
        }
        pid_t pid = fork();
        if (pid < 0) {
            for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) ::close(fd);
            return false;
        }
        if (pid == 0) {
            // Child: only async-signal-safe calls until exec.
            if (chdir(scratch_.dir().c_str()) != 0) _exit(126);
            if (address_space_limit_ > 0) {
                rlimit limit{rlim_t(address_space_limit_), rlim_t(address_space_limit_)};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
            }
            if (processor_limit_ > 0 && sched_setaffinity(0, sizeof affinity_, &affinity_) != 0) _exit(124);
            dup2(in_pipe[0], 0);
            dup2(out_pipe[1], 1);
            if (!launcher_.empty()) {
                char* argv[] = {const_cast<char*>(launcher_.c_str()), const_cast<char*>(program_.c_str()),
                                nullptr};
                execvp(launcher_.c_str(), argv);
                _exit(127);
            }
            char* argv[] = {const_cast<char*>(program_.c_str()), nullptr};
            execv(program_.c_str(), argv);
            _exit(127);
        }
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        to_child_ = in_pipe[1];
        from_child_ = out_pipe[0];
        pid_ = pid;
        return true;
    }

    // Writes the bytes as they are (no newline added).
    bool send_raw(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            if (to_child_ < 0) return false;
            ssize_t n = ::write(to_child_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }

    bool send(const std::string& line) { return send_raw(line + "\n"); }

    // Closes the child's standard input: the engine sees the end of its input.
    void close_input() { close_fd(to_child_); }

    // Reads one line (without its newline). False on time-out or when the
    // output has ended without a newline; a partial line then stays buffered
    // and is returned by rest().
    bool read_line(std::string& line, int timeout_ms = DEFAULT_TIMEOUT_MS) {
        return read_line_by(line, deadline_after(timeout_ms));
    }

    // Reads lines until one equals `last` exactly; every line read, `last`
    // included, is appended to `lines`. False on time-out or end of output.
    bool read_until(const std::string& last, std::vector<std::string>& lines,
                    int timeout_ms = DEFAULT_TIMEOUT_MS) {
        const Clock::time_point deadline = deadline_after(timeout_ms);
        std::string line;
        for (;;) {
            if (!read_line_by(line, deadline)) return false;
            lines.push_back(line);
            if (line == last) return true;
        }
    }

    // Same, for a line that starts with `prefix`; `found` gets that line.
    bool read_until_prefix(const std::string& prefix, std::string& found,
                           std::vector<std::string>* lines = nullptr, int timeout_ms = DEFAULT_TIMEOUT_MS) {
        const Clock::time_point deadline = deadline_after(timeout_ms);
        std::string line;
        for (;;) {
            if (!read_line_by(line, deadline)) return false;
            if (lines) lines->push_back(line);
            if (line.compare(0, prefix.size(), prefix) == 0) {
                found = line;
                return true;
            }
        }
    }

    // Reads everything until the child closes its output (normally at exit).
    // False on time-out; what arrived is returned either way.
    bool read_all(std::string& out, int timeout_ms = DEFAULT_TIMEOUT_MS) {
        const Clock::time_point deadline = deadline_after(timeout_ms);
        while (!output_ended_)
            if (!fill(deadline) && !output_ended_) {
                out = rest();
                return false;
            }
        out = rest();
        return true;
    }

    // Output received but not yet returned as a line.
    std::string rest() {
        std::string text;
        text.swap(pending_);
        return text_of(text);
    }

    // Waits for the child to exit. Returns its exit status, 128 + the signal
    // number when a signal ended it, or -1 on time-out (the child is then killed).
    int wait_exit(int timeout_ms = DEFAULT_TIMEOUT_MS) {
        if (pid_ <= 0) return -1;
        if (exited_) return exit_status_;
        const Clock::time_point deadline = deadline_after(timeout_ms);
        for (;;) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                exited_ = true;
                exit_status_ = WIFEXITED(status)     ? WEXITSTATUS(status)
                               : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                     : -1;
                return exit_status_;
            }
            if (done < 0 && errno != EINTR) return -1;
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                exited_ = true;
                exit_status_ = -1;
                return -1;
            }
            usleep(2000);
        }
    }

   private:
    using Clock = std::chrono::steady_clock;
    static Clock::time_point deadline_after(int timeout_ms) {
        return Clock::now() + std::chrono::milliseconds(int64_t(timeout_ms) * test_timeout_scale());
    }

    // One line by the deadline; see read_line.
    bool read_line_by(std::string& line, Clock::time_point deadline) {
        for (;;) {
            size_t newline = pending_.find('\n');
            if (newline != std::string::npos) {
                line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                // A Windows program writes its lines in text mode, ending them with CR LF.
                if (windows_ && !line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            if (!fill(deadline)) return false;
        }
    }

    std::string text_of(std::string bytes) const {
        if (!windows_) return bytes;
        std::string text;
        for (size_t i = 0; i < bytes.size(); i++)
            if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
        return text;
    }

    static void close_fd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // One read of whatever output is waiting, up to the deadline.
    bool fill(std::chrono::steady_clock::time_point deadline) {
        if (from_child_ < 0 || output_ended_) return false;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{from_child_, POLLIN, 0};
            int ready = ::poll(&p, 1, int(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            char buffer[65536];
            ssize_t n = ::read(from_child_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                output_ended_ = true;
                return false;
            }
            pending_.append(buffer, size_t(n));
            return true;
        }
    }

    std::string program_;
    std::string launcher_;
    bool windows_;
    ScratchFolder scratch_{"test"};
    std::string pending_;
    uint64_t address_space_limit_ = 0;
    int processor_limit_ = 0;
    cpu_set_t affinity_;
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    bool output_ended_ = false;
    bool exited_ = false;
    int exit_status_ = -1;
};
