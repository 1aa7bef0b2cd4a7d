// SIGINT and SIGTERM noted, SIGPIPE ignored, and workers woken from blocking calls.
#include "interrupt.h"

#include <csignal>
#include <pthread.h>

namespace scodl::tool {

namespace {

void OnSignal(int signo) {
    detail::signalReceived = signo;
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
    // A reader that goes away is a write error of that one output, not the
    // end of the tool with its other temporary files left behind.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void InterruptThread(std::thread& worker) {
    const int signal = Interrupted();
    if (signal != 0 && worker.joinable()) pthread_kill(worker.native_handle(), signal);
}

} // namespace scodl::tool
