// Runs the scodl tool with an argument vector (no shell), feeding standard
// input and collecting standard output, standard error and the exit status.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace scodl::test {

struct ToolRun {
    int status = -1; // exit status, or 128 + signal
    int raw = 0;     // the wait status, which tells an end by a signal
    std::string out;
    std::string err;
};

ToolRun RunTool(const std::vector<std::string>& args, const std::string& input = "");

// Where RunTool's standard output goes, and how the tool is started.
struct RunOptions {
    int out = -1;                 // -1: a pipe the test reads into ToolRun::out
    std::vector<std::string> env; // "NAME=value", put before the test's own environment
    // As root, without the capabilities that pass over permissions, so that
    // a folder without write or read permission is one for the tool too.
    bool unprivileged = false;
};
ToolRun RunTool(const std::vector<std::string>& args, const std::string& input,
                const RunOptions& options);

// Starts the tool without waiting, its output discarded; for interrupt tests.
pid_t StartTool(const std::vector<std::string>& args);

// Where a started tool's standard streams go (-1: /dev/null, Closed: none),
// and variables ("NAME=value") put before the test's own environment. The
// tool starts with SIGPIPE as a user's shell gives it.
struct ToolStreams {
    static constexpr int Closed = -2;
    int in = -1;
    int out = -1;
    int err = -1;
    std::vector<std::string> env;
    bool unprivileged = false; // as RunOptions::unprivileged
};
pid_t StartTool(const std::vector<std::string>& args, const ToolStreams& streams);
int WaitTool(pid_t pid);

// A pseudo-terminal: the tool gets the terminal side as one of its standard
// streams; the test reads what it wrote (and types to it) on the other.
class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    int Terminal() const { return terminal_; }
    // Drops the test's own terminal side once the tool has it.
    void Started();
    void Type(const std::string& text);
    // What the tool wrote, once it has ended.
    std::string Read();

  private:
    int controller_ = -1;
    int terminal_ = -1;
};

// Whether text holds line as a whole line.
bool HasLine(const std::string& text, const std::string& line);

// Whether the process runs the tool and holds the file open (Linux: one of
// /proc/PID/fd/ is it).
bool HoldsOpen(pid_t pid, const std::string& path);

// A writer that comes to a named pipe once its reader waits there: the
// pipe opened for writing as soon as a reader has it open (or is opening
// it); -1 when none comes.
int OpenOnceReadersWait(const std::string& fifo);
// Writes `bytes` to a pipe in pieces of `piece` bytes, each once the
// reader has taken all of the one before.
bool WriteInPieces(int fd, const std::string& bytes, size_t piece);

// Polls (1 ms apart, for at most a minute) until `done` holds.
template <class F> bool Eventually(F done) {
    for (int i = 0; i < 60000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace scodl::test
