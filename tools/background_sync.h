// A file synced to the disk by a thread of its own while it is still being
// written: each sync makes the disk keep what was written so far, so that
// the last sync, before the file is put in place, waits for little more
// than the last part.
#pragma once

#include <pthread.h>

namespace scodl::tool {

class BackgroundSync {
  public:
    BackgroundSync();
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;
    ~BackgroundSync();

    // Asks for a sync of fd, which stays open until Finish. The thread
    // starts with the first request; one made while a sync runs is taken
    // when it ends. False when there is no thread to take it.
    bool Request(int fd);
    // Ends the thread once the syncs asked for are made. Returns the errno
    // of the first that failed, else 0: a failed sync may leave nothing to
    // tell the next one.
    [[nodiscard]] int Finish();

  private:
    static void* Run(void* self);

    pthread_mutex_t mutex_;
    pthread_cond_t wake_;
    pthread_t thread_{};
    bool running_ = false;
    int fd_ = -1;
    bool requested_ = false;
    bool stopping_ = false;
    int error_ = 0;
};

} // namespace scodl::tool
