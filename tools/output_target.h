// Where a conversion's bytes go. A regular file (or a new one) is written to
// a temporary file beside it and renamed into place on success; a device is
// written in place; an output that can't seek (standard output, a FIFO) gets
// the finished file copied into it from a temporary file.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "background_sync.h"

namespace scodl::tool {

// Where an output lands, to tell two outputs apart however they are spelt:
// the folder (device and inode) and the name in it, after a link is
// followed. Standard output is one place of its own.
struct OutputPlace {
    bool standardOutput = false;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    std::string name; // the path as given when its folder can't be had

    bool operator==(const OutputPlace&) const = default;
};

// The place of the output path; false with a one-line reason when the path
// is a link to nothing (it would be replaced by a file, as cp refuses to).
bool PlaceOfOutput(const std::string& path, OutputPlace& place, std::string& error);

// Whether a file can be made in `folder` (one is made and removed); false
// with a one-line reason.
bool CanCreateIn(const std::string& folder, std::string& error);

class OutputTarget {
  public:
    OutputTarget() = default;
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;
    ~OutputTarget();

    // path "-" is standard output. `input` (may be null) is the input's
    // status, so that an output that is the input is refused. On failure
    // returns false with a one-line reason in `error`.
    bool Open(const std::string& path, const struct stat* input, mode_t newFileMode,
              std::string& error);

    // The descriptor the filter writes; the target keeps its own.
    int Descriptor() const { return fd_; }

    // Syncs what the filter wrote so far to a file that the commit syncs,
    // on a thread of its own, so that the commit's sync waits for little
    // more than the last part; nothing for other outputs.
    void SyncSoFar();

    // After a conversion that succeeded: puts the file in place. A standard
    // output whose reader went away fails with no reason and stops the tool
    // (StopForClosedOutput).
    bool Commit(std::string& error);
    // After a failed or interrupted conversion: removes the temporary file,
    // or with keepPartial puts the incomplete file in place.
    void Discard(bool keepPartial);

  private:
    enum class Kind { None, Replace, Direct, Copy };
    bool MakeTemporary(const std::string& folder, const std::string& stem, std::string& error);
    bool CopyOut(std::string& error);
    void Close();

    Kind kind_ = Kind::None;
    std::string path_;
    std::string temp_;
    int fd_ = -1;
    int copyTo_ = -1;
    bool ownCopyTo_ = false;
    mode_t mode_ = 0644;
    BackgroundSync sync_;
};

} // namespace scodl::tool
