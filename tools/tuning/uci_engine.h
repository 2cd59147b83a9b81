#pragma once
// A UCI engine run as a child process over pipes, for the game tuner and
// the batch command. POSIX only: on Windows start() fails.
#include <string>

class UciEngine {
   public:
    UciEngine() = default;
    ~UciEngine();
    UciEngine(const UciEngine&) = delete;
    UciEngine& operator=(const UciEngine&) = delete;

    // Starts program in working_folder (which must exist). False when it
    // cannot be started.
    bool start(const std::string& program, const std::string& working_folder);
    bool running() const { return pid > 0; }
    // False when the engine has gone.
    bool send(const std::string& line);
    // One line without its end; false on time-out or when the output ended.
    bool read_line(std::string& line, int timeout_ms);
    // Reads until a line starting with prefix; false on time-out or end.
    bool wait_for(const std::string& prefix, int timeout_ms);
    // "quit", then a kill if it has not ended within a second.
    void stop();

   private:
    int pid = -1;
    int to_child = -1;
    int from_child = -1;
    std::string pending;
};
