/*
 * Runs the tool as a child process for the tests, either to completion with its input fed and its
 * output collected, or in the background for the caller to wait on. Both ways go through Spawn,
 * which forks, lays out the three standard streams and replaces the child with the tool; Status
 * then turns the wait status into one number. The rest serves tests that depend on timing: a
 * pseudo-terminal, a look into /proc for files a process holds, and named pipe writers that keep
 * step with their reader.
 */
#include "run_tool.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/files.h"

extern char** environ;

namespace scodl::test {

namespace {

// The returned pointers lead into `keep`, which must outlive them unchanged. They are taken only
// after the last insertion, since growing the vector could move the strings.
std::vector<char*> Argv(const std::vector<std::string>& args, std::vector<std::string>& keep) {
    keep.clear();
    keep.push_back(SCODL_TOOL);
    keep.insert(keep.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : keep)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// A tool ended by SIGPIPE (13) gives 141, the number a shell would show.
int Status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

// Starts the tool with `given` as its standard streams (a descriptor, -1
// for /dev/null, ToolStreams::Closed for none) and nothing else open, with
// SIGPIPE as a shell gives it; -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& args, const int given[3],
            const std::vector<std::string>& env, bool unprivileged) {
    // Everything that allocates happens before the fork. The given variables come first, so a
    // lookup that stops at the first match finds them ahead of inherited ones of the same name.
    std::vector<std::string> vars = env;
    for (char** e = environ; *e != nullptr; ++e)
        vars.push_back(*e);
    std::vector<char*> envp;
    for (std::string& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> keep;
    std::vector<char*> argv = Argv(args, keep);
    const bool dropCapabilities = unprivileged && geteuid() == 0;
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: only calls that are safe after a fork.
    int fds[3];
    // Each given descriptor is first copied to 3 or above, so that no dup2 below overwrites a
    // source still needed. With given = {1, 0, 2}, a direct dup2(1, 0) would lose the old 0 before
    // it was copied to 1.
    for (int target = 0; target < 3; ++target) {
        fds[target] = given[target] >= 0 ? fcntl(given[target], F_DUPFD_CLOEXEC, 3) : given[target];
        if (given[target] >= 0 && fds[target] < 0) _exit(126);
    }
    for (int target = 0; target < 3; ++target) {
        if (fds[target] == ToolStreams::Closed) continue;
        // Opened without O_CLOEXEC: if the free number open returns is `target` itself, dup2
        // changes nothing and the descriptor must still survive the exec.
        const int fd =
            fds[target] >= 0 ? fds[target] : open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
        if (fd < 0 || dup2(fd, target) < 0) _exit(126);
    }
    // Closed last, so that no /dev/null above takes the number.
    for (int target = 0; target < 3; ++target)
        if (fds[target] == ToolStreams::Closed) close(target);
    // Also closes the copies made above. Where close_range fails, the loop covers the numbers
    // below 1024.
    if (close_range(3, ~0U, 0) != 0)
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
    // An ignored signal stays ignored across exec, and RunTool ignores SIGPIPE in the test
    // process.
    signal(SIGPIPE, SIG_DFL);
    // Root's permitted capabilities after exec are those of the bounding set.
    if (dropCapabilities)
        for (int cap = 0; cap < 64; ++cap)
            prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    // Returns only on failure, which the parent sees as exit status 127; 126 means the streams
    // could not be set up.
    execve(SCODL_TOOL, argv.data(), envp.data());
    _exit(127);
}

} // namespace

ToolRun RunTool(const std::vector<std::string>& args, const std::string& input) {
    return RunTool(args, input, RunOptions{});
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& input,
                const RunOptions& options) {
    // A tool that stops reading before the input is fed (an input it cuts
    // off) is no reason for the test to die of SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
    const int given[3] = {in[0], options.out >= 0 ? options.out : out[1], err[1]};
    const pid_t pid = Spawn(args, given, options.env, options.unprivileged);
    // The child has its own copies. While the test kept a write end open, its reads would never
    // come to the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ToolRun run;
    if (pid < 0) {
        for (int fd : {in[1], out[0], err[0]})
            close(fd);
        return run;
    }
    size_t fed = 0;
    // An empty input closes the pipe at once, so the tool reads end of file. poll passes over an
    // entry whose descriptor is -1, which is also how finished streams are retired below.
    if (input.empty()) close(in[1]);
    pollfd fds[3] = {
        {out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {input.empty() ? -1 : in[1], POLLOUT, 0}};
    int open = 2;
    while (open > 0 || fds[2].fd >= 0) {
        if (poll(fds, 3, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up can come without POLLIN; the read then returns 0 and closes the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? run.out : run.err).append(buf, static_cast<size_t>(n));
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(fds[2].fd, input.data() + fed, input.size() - fed);
            if (n > 0) fed += static_cast<size_t>(n);
            // A failed write, as when the tool has closed its input, drops the rest of the input
            // and leaves the output to be collected.
            if (n <= 0 || fed == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    while (waitpid(pid, &run.raw, 0) < 0 && errno == EINTR) {}
    run.status = Status(run.raw);
    return run;
}

pid_t StartTool(const std::vector<std::string>& args) {
    return StartTool(args, ToolStreams{});
}

pid_t StartTool(const std::vector<std::string>& args, const ToolStreams& streams) {
    const int given[3] = {streams.in, streams.out, streams.err};
    return Spawn(args, given, streams.env, streams.unprivileged);
}

int WaitTool(pid_t pid) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
    return Status(raw);
}

PseudoTerminal::PseudoTerminal() {
    controller_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The terminal side can be opened only once it is granted and unlocked. On failure Terminal()
    // stays -1.
    if (controller_ < 0 || grantpt(controller_) != 0 || unlockpt(controller_) != 0) return;
    terminal_ = open(ptsname(controller_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Output as written, without CR before each LF.
    termios t{};
    if (terminal_ >= 0 && tcgetattr(terminal_, &t) == 0) {
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(terminal_, TCSANOW, &t);
    }
}

PseudoTerminal::~PseudoTerminal() {
    for (int fd : {controller_, terminal_})
        if (fd >= 0) close(fd);
}

// Call after the tool is started and before Read: the controller sees a hang-up only when no
// descriptor of the terminal side is left. The -1 keeps the destructor from closing the number
// again.
void PseudoTerminal::Started() {
    if (terminal_ >= 0) close(terminal_);
    terminal_ = -1;
}

void PseudoTerminal::Type(const std::string& text) {
    if (write(controller_, text.data(), text.size()) < 0) return;
}

std::string PseudoTerminal::Read() {
    return ReadToEnd(controller_);
}

bool HoldsOpen(pid_t pid, const std::string& path) {
    // Until it runs the tool, the process holds what the test held.
    struct stat file {
    }, runs{}, tool{};
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    if (stat(exe.c_str(), &runs) != 0 || stat(SCODL_TOOL, &tool) != 0 ||
        runs.st_ino != tool.st_ino || runs.st_dev != tool.st_dev)
        return false;
    if (stat(path.c_str(), &file) != 0) return false;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (dir == nullptr) return false;
    bool held = false;
    // Files are matched by device and inode, so another name for the same file counts too. A
    // descriptor closed during the scan fails its stat and is passed over.
    while (const dirent* e = readdir(dir)) {
        struct stat st {};
        if (e->d_name[0] != '.' && stat((fds + "/" + e->d_name).c_str(), &st) == 0 &&
            st.st_dev == file.st_dev && st.st_ino == file.st_ino)
            held = true;
    }
    closedir(dir);
    return held;
}

int OpenOnceReadersWait(const std::string& fifo) {
    int fd = -1;
    // Without a reader a writer's open that does not wait fails (ENXIO).
    if (!Eventually(
            [&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }))
        return -1;
    // Only the open had to be non-blocking; later writes wait when the pipe is full. The caller
    // closes the descriptor.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// `piece` must be at least 1, as it is the step of the loop. Ten bytes in pieces of 4 go out as 4,
// 4 and 2.
bool WriteInPieces(int fd, const std::string& bytes, size_t piece) {
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        if (write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) return false;
        // FIONREAD gives the bytes still unread in the pipe, so 0 means that the reader has taken
        // the piece.
        const bool taken = Eventually([&] {
            int queued = -1;
            return ioctl(fd, FIONREAD, &queued) == 0 && queued == 0;
        });
        if (!taken) return false;
    }
    return true;
}

bool HasLine(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

} // namespace scodl::test
