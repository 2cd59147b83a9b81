/*
 * Runs a chess engine as a child process and exchanges text lines with it over two pipes. start
 * forks and keeps the parent's pipe ends, send writes to one, and read_line takes lines from the
 * other through the pending buffer, which wait_for also uses. stop, also run by start and the
 * destructor, ends the child and resets the state. On Windows the methods are stubs that report
 * failure.
 */
#include "tuning/uci_engine.h"

#include <chrono>
#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

UciEngine::~UciEngine() { stop(); }

#ifdef _WIN32

bool UciEngine::start(const std::string&, const std::string&) { return false; }
bool UciEngine::send(const std::string&) { return false; }
bool UciEngine::read_line(std::string&, int) { return false; }
bool UciEngine::wait_for(const std::string&, int) { return false; }
void UciEngine::stop() {}

#else

bool UciEngine::start(const std::string& given, const std::string& working_folder) {
    // An engine still running is ended first, so one object owns at most one child.
    stop();
    // The child runs in its own folder: a relative path would name another
    // program there. A bare name is left for the PATH search.
    std::string program = given;
    // With /work as the current folder, "bin/engine" becomes "/work/bin/engine", while "engine"
    // stays as it is.
    if (given.find('/') != std::string::npos && given[0] != '/') {
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(given, error);
        if (!error) program = full.string();
    }
    int in[2], out[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return false;
    }
    if (child == 0) {
        // Its own process group, so that a stop reaches nothing else.
        setpgid(0, 0);
        dup2(in[0], 0);
        dup2(out[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        // This also drops the child's copy of the pipe's write end. Holding it, the engine would
        // never see its own input end.
        for (int fd = 3; fd < 1024; fd++) close(fd);
        if (chdir(working_folder.c_str()) != 0) _exit(126);
        execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    // While the parent held this end, read could not report the end of output after the engine
    // exits.
    close(out[1]);
    // A write to an engine that has died must fail, not end this program.
    signal(SIGPIPE, SIG_IGN);
    fcntl(in[1], F_SETFD, FD_CLOEXEC);
    fcntl(out[0], F_SETFD, FD_CLOEXEC);
    pid = child;
    to_child = in[1];
    from_child = out[0];
    pending.clear();
    return true;
}

bool UciEngine::send(const std::string& line) {
    if (to_child < 0) return false;
    const std::string text = line + "\n";
    size_t done = 0;
    // write may accept only part of the text, so the loop goes on from the first unsent byte.
    while (done < text.size()) {
        const ssize_t n = write(to_child, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool UciEngine::read_line(std::string& line, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Buffered lines come before the deadline check, so they are returned even with a time-out
        // of 0.
        const size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            line = pending.substr(0, newline);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The rest stays for the next call: "uciok\r\nread" yields "uciok" and keeps "read".
            pending.erase(0, newline + 1);
            return true;
        }
        if (from_child < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{from_child, POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(from_child, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(from_child);
            from_child = -1;
            continue;  // what is left in pending may still hold a line
        }
        pending.append(buffer, size_t(n));
        // An engine that writes endlessly without a line end is faulty.
        if (pending.size() > (1u << 20)) return false;
    }
}

bool UciEngine::wait_for(const std::string& prefix, int timeout_ms) {
    // One deadline covers all the lines: if the first takes 300 of 1000 ms, the next read gets
    // about 700. Lines that don't match are dropped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !read_line(line, int(left.count()))) return false;
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
}

void UciEngine::stop() {
    // Makes repeated calls harmless and keeps -1 away from kill, where it would address every
    // process that may be signalled.
    if (pid <= 0) return;
    send("quit");
    // The engine now sees its input end, even if "quit" did not get through.
    if (to_child >= 0) close(to_child);
    to_child = -1;
    int status = 0;
    bool ended = false;
    // 100 polls with 10 ms sleeps give the one second of grace.
    for (int i = 0; i < 100 && !ended; i++) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            ended = true;
        else
            usleep(10000);
    }
    if (!ended) {
        kill(-pid, SIGKILL);
        // Reaches the child even if its process group does not exist yet.
        kill(pid, SIGKILL);
        // Collects the killed child so that it does not remain a zombie.
        waitpid(pid, &status, 0);
    }
    if (from_child >= 0) close(from_child);
    from_child = -1;
    pid = -1;
    pending.clear();
}

#endif
