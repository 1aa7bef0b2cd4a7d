// The output's syncs on a thread of their own, while the filter writes on.
#include "background_sync.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace scodl::tool {

BackgroundSync::BackgroundSync() {
    pthread_mutex_init(&mutex_, nullptr);
    pthread_cond_init(&wake_, nullptr);
}

// The thread must be joined before the mutex and condition it uses are destroyed. After an earlier
// Finish this one joins nothing.
BackgroundSync::~BackgroundSync() {
    (void)Finish();
    pthread_cond_destroy(&wake_);
    pthread_mutex_destroy(&mutex_);
}

bool BackgroundSync::Request(int fd) {
    pthread_mutex_lock(&mutex_);
    // Once stopping_ is set no thread starts again, so a request after Finish returns false. A
    // failed pthread_create leaves running_ false, and the next request tries again.
    if (!running_ && !stopping_) {
        fd_ = fd;
        // The thread takes no signal: an interruption reaches the threads
        // whose blocking calls it is meant to end.
        sigset_t all, before;
        sigfillset(&all);
        // A new thread inherits its creator's mask, so the signals are blocked before
        // pthread_create and restored after it.
        pthread_sigmask(SIG_SETMASK, &all, &before);
        running_ = pthread_create(&thread_, nullptr, &BackgroundSync::Run, this) == 0;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    const bool taken = running_ && fd == fd_;
    if (taken) {
        // A flag, not a count: three requests during one sync lead to one more sync.
        requested_ = true;
        pthread_cond_signal(&wake_);
    }
    pthread_mutex_unlock(&mutex_);
    return taken;
}

int BackgroundSync::Finish() {
    pthread_mutex_lock(&mutex_);
    stopping_ = true;
    const bool running = running_;
    pthread_cond_signal(&wake_);
    pthread_mutex_unlock(&mutex_);
    // Joined with the mutex released, since Run needs it to see stopping_ and leave.
    if (running) pthread_join(thread_, nullptr);
    pthread_mutex_lock(&mutex_);
    running_ = false;
    const int error = error_;
    pthread_mutex_unlock(&mutex_);
    return error;
}

void* BackgroundSync::Run(void* self) {
    auto& s = *static_cast<BackgroundSync*>(self);
    pthread_mutex_lock(&s.mutex_);
    for (;;) {
        while (!s.requested_ && !s.stopping_)
            pthread_cond_wait(&s.wake_, &s.mutex_);
        // Testing requested_ rather than stopping_ lets a request still pending at Finish get its
        // sync.
        if (!s.requested_) break;
        s.requested_ = false;
        const int fd = s.fd_;
        pthread_mutex_unlock(&s.mutex_);
        const int failed = ::fdatasync(fd) != 0 ? errno : 0;
        pthread_mutex_lock(&s.mutex_);
        if (failed != 0 && s.error_ == 0) s.error_ = failed;
    }
    pthread_mutex_unlock(&s.mutex_);
    return nullptr;
}

} // namespace scodl::tool
