// The Windows side of the input poller and the clock, for the calls that the
// engine's own runs under wine never reach: a pipe made here can be peeked
// (wine's pipes from outside cannot), a file and the NUL device. Prints one
// line per failed check and "N passed, N failed"; the exit status is the
// number of failures. scripts/wine-tests.sh runs it under wine.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/input.h"
#include "platform/platform.h"

namespace {

int passed = 0, failed = 0;

void check(bool ok, const char* what) {
    if (ok) {
        passed++;
    } else {
        failed++;
        std::printf("failed: %s\n", what);
    }
}

std::string line_of(InputPoller& input, int size = 65536) {
    std::string buffer(size_t(size), 'x');
    if (!input.read_line(&buffer[0], size)) return "<end>";
    return buffer.c_str();
}

void write_text(HANDLE pipe, const char* text) {
    DWORD written = 0;
    WriteFile(pipe, text, DWORD(std::strlen(text)), &written, nullptr);
}

// A pipe that can be peeked: a yes only for a whole line, the line as it
// was written, and the writer's end read as the end of input.
void peeked_pipe() {
    HANDLE reader, writer;
    if (!CreatePipe(&reader, &writer, nullptr, 0)) return check(false, "pipe made");
    InputPoller input(reader, 8);
    check(!input.line_waiting(), "empty pipe: no line");
    write_text(writer, "sto");
    check(!input.line_waiting(), "half a line: no line");
    write_text(writer, "p\r\nabcdefghij");
    check(input.line_waiting(), "whole line: a line");
    check(line_of(input) == "stop\r\n", "whole line read");
    check(input.line_waiting(), "a full piece of a long line: a line");
    check(line_of(input, 9) == "abcdefgh", "first piece read");
    check(!input.line_waiting(), "rest of a long line: no line yet");
    CloseHandle(writer);
    check(line_of(input) == "ij", "last piece read");
    check(input.line_waiting(), "closed pipe: the end is waiting");
    check(line_of(input) == "<end>", "end of a closed pipe");
    check(!input.reads_in_thread(), "a pipe that peeks needs no thread");
    CloseHandle(reader);
}

// The same pipe read by the thread, as for a pipe that cannot be peeked.
void pipe_read_in_thread() {
    HANDLE reader, writer;
    if (!CreatePipe(&reader, &writer, nullptr, 0)) return check(false, "pipe made");
    {
        InputPoller input(reader);
        check(input.use_reader(), "thread started");
        write_text(writer, "isready\nsto");
        check(line_of(input) == "isready\n", "thread: line read");
        Sleep(20);
        check(!input.line_waiting(), "thread: half a line is no line");
        write_text(writer, "p\n");
        check(line_of(input) == "stop\n", "thread: rest of the line read");
        CloseHandle(writer);
        check(line_of(input) == "<end>", "thread: end of a closed pipe");
    }
    CloseHandle(reader);
}

void file_and_nul() {
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "vmk", 0, name);
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    write_text(file, "uci\nquit\n");
    CloseHandle(file);
    file = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    {
        InputPoller input(file);
        check(input.line_waiting(), "file: a read never waits");
        check(line_of(input) == "uci\n" && line_of(input) == "quit\n", "file: lines read");
        check(line_of(input) == "<end>", "file: its end");
    }
    CloseHandle(file);
    DeleteFileA(name);

    HANDLE nul = CreateFileA("NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    {
        InputPoller input(nul);
        check(line_of(input) == "<end>", "NUL: at its end at once");
    }
    CloseHandle(nul);
}

void wall_clock() {
    double last = wall_clock_seconds(), finest = 1.0;
    bool forward = true;
    for (int i = 0; i < 2000000 && finest >= 0.0005; i++) {
        double now = wall_clock_seconds();
        if (now < last) forward = false;
        if (now > last && now - last < finest) finest = now - last;
        last = now;
    }
    check(forward, "clock never goes back");
    check(finest < 0.0005, "clock steps by less than half a millisecond");
    double start = wall_clock_seconds();
    Sleep(50);
    double slept = wall_clock_seconds() - start;
    check(slept >= 0.045 && slept < 5.0, "clock counts seconds");
}

}  // namespace

int main() {
    peeked_pipe();
    pipe_read_in_thread();
    file_and_nul();
    wall_clock();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed;
}
