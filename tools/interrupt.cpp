// SIGINT and SIGTERM noted, SIGPIPE ignored, workers woken from blocking
// calls, and the end by SIGPIPE of a tool that lost its reader.
#include "interrupt.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace scodl::tool {

namespace {

void NoteCause(int cause) {
    int none = 0;
    detail::stopCause.compare_exchange_strong(none, cause);
}

void OnSignal(int signo) {
    NoteCause(signo);
}

} // namespace

void InstallInterruptHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // Every signal is only noted, without SA_RESTART: the tool's own reads,
    // writes and opens give way to it, so a second one ends the tool the same
    // clean way as the first.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A reader that goes away is a failed write, which the tool answers by
    // ending in order rather than with its temporary files left behind.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void StopForClosedOutput() {
    NoteCause(SIGPIPE);
}

int Interruption() {
    const int cause = Interrupted();
    if (cause != SIGPIPE) std::fprintf(stderr, "scodl: interrupted\n");
    return 128 + cause;
}

void EndIfOutputClosed() {
    if (Interrupted() != SIGPIPE) return;
    std::fflush(stderr);
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
}

void InterruptThread(std::thread& worker) {
    // SIGPIPE is ignored, and an ignored signal interrupts nothing: SIGINT,
    // whose handler keeps the first cause, wakes the worker instead.
    const int signal = Interrupted() == SIGPIPE ? SIGINT : Interrupted();
    if (signal != 0 && worker.joinable()) pthread_kill(worker.native_handle(), signal);
}

} // namespace scodl::tool
