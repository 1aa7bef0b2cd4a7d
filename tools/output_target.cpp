// Where a conversion's bytes go: a temporary file renamed into place, a device, a copy.
#include "output_target.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_io.h"
#include "interrupt.h"
#include "standard_output.h"

namespace scodl::tool {

namespace {

// Describes the current errno, so it must be called right after the failure, before another call
// can change it.
std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + Quoted(path) + ": " + std::strerror(errno);
}

// "out/a.scodl" gives "out", "/a.scodl" gives "/", and a bare "a.scodl" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link is written through: its target is what gets replaced. False for a
// link to nothing.
bool FollowLink(const std::string& path, std::string& resolved, std::string& error) {
    resolved = path;
    struct stat st;
    // A path that does not exist yet counts as no link and is returned unchanged; callers find out
    // about it with their own stat.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    // Resolves the whole chain of links, so the later rename replaces the final file and leaves
    // the links in place.
    char* target = ::realpath(path.c_str(), nullptr);
    if (target == nullptr) {
        error = "output " + Quoted(path) +
                " is a link to nothing: remove the link or name another output";
        return false;
    }
    resolved = target;
    std::free(target);
    return true;
}

} // namespace

// Identifies an output by its folder's device and inode plus its name, so "a.scodl" and
// "./a.scodl" come out as the same place even before the file exists.
bool PlaceOfOutput(const std::string& path, OutputPlace& place, std::string& error) {
    place = OutputPlace{};
    if (path == "-") {
        place.standardOutput = true;
        return true;
    }
    std::string resolved;
    if (!FollowLink(path, resolved, error)) return false;
    struct stat folder;
    // Without a folder to identify, the full resolved path serves as the name.
    if (::stat(FolderOf(resolved).c_str(), &folder) != 0) {
        place.name = resolved;
        return true;
    }
    place.folderDevice = folder.st_dev;
    place.folderInode = folder.st_ino;
    place.name = NameOf(resolved);
    return true;
}

// An output that was never committed loses its temporary file here; after Commit nothing is left
// to remove.
OutputTarget::~OutputTarget() {
    Discard(false);
}

// Standard output is borrowed and stays open; a device or FIFO opened by Open is closed. Resetting
// the fields makes a second call harmless.
void OutputTarget::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (ownCopyTo_ && copyTo_ >= 0) ::close(copyTo_);
    copyTo_ = -1;
    ownCopyTo_ = false;
}

namespace {

// mkostemp makes the name unpredictable and the file exclusively ours. The
// name beside the output is the output's, cut so that the dot and the six
// letters added fit wherever the output's own name fits.
int MakeFileIn(const std::string& folder, const std::string& stem, std::string& name,
               std::string& error) {
    const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // With a limit of 255, the stem keeps 247 bytes; two dots and six letters bring the name back
    // to 255. The same 255 stands in when the folder reports no limit.
    const size_t room =
        (most > 0 ? static_cast<size_t>(most) : 255) - std::string("..XXXXXX").size();
    const std::string pattern = folder + "/." + stem.substr(0, room) + ".XXXXXX";
    // mkostemp writes the chosen letters over the X's, so it needs a writable, terminated buffer.
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back('\0');
    const int fd = ::mkostemp(made.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Reason("cannot create a file in", folder);
        return -1;
    }
    name = made.data();
    return fd;
}

} // namespace

// Tests by really creating a file, which is removed at once.
bool CanCreateIn(const std::string& folder, std::string& error) {
    std::string name;
    const int fd = MakeFileIn(folder, "scodl", name, error);
    if (fd < 0) return false;
    ::unlink(name.c_str());
    ::close(fd);
    return true;
}

bool OutputTarget::MakeTemporary(const std::string& folder, const std::string& stem,
                                 std::string& error) {
    fd_ = MakeFileIn(folder, stem, temp_, error);
    return fd_ >= 0;
}

// Chooses how the bytes reach the output. Replace writes a temporary file that Commit renames,
// Copy collects them in a scratch file that Commit copies out, and Direct writes straight to the
// device. In each case the writer uses fd_.
bool OutputTarget::Open(const std::string& path, const struct stat* input, mode_t newFileMode,
                        std::string& error) {
    path_ = path;
    mode_ = newFileMode;
    if (path == "-") {
        kind_ = Kind::Copy;
        copyTo_ = STDOUT_FILENO;
        fd_ = MakeScratchFile(error);
        return fd_ >= 0;
    }
    if (!FollowLink(path, path_, error)) return false;
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0) {
        // Comparing device and inode also catches a hard link or another spelling of the input's
        // path.
        if (input != nullptr && st.st_dev == input->st_dev && st.st_ino == input->st_ino) {
            error = "output " + Quoted(path) + " is the input file";
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            error = "output " + Quoted(path) + " is a directory";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            // A device or a FIFO is written, never replaced.
            int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                error = Reason("cannot open", path);
                return false;
            }
            // Tells whether the target can seek. One that can is written directly; a FIFO cannot,
            // so its bytes are collected in a scratch file first.
            if (::lseek(fd, 0, SEEK_CUR) >= 0) {
                kind_ = Kind::Direct;
                fd_ = fd;
                return true;
            }
            kind_ = Kind::Copy;
            copyTo_ = fd;
            ownCopyTo_ = true;
            fd_ = MakeScratchFile(error);
            return fd_ >= 0;
        }
        mode_ = st.st_mode & 07777; // a replaced file keeps its permissions
    } else if (errno != ENOENT) {
        // Only a missing file may be created; another failure of stat, such as a folder that may
        // not be searched, ends here.
        error = Reason("cannot open", path_);
        return false;
    }
    kind_ = Kind::Replace;
    // The temporary file sits in the output's own folder because rename cannot cross file systems.
    return MakeTemporary(FolderOf(path_), NameOf(path_), error);
}

bool OutputTarget::CopyOut(std::string& error) {
    char buf[65536];
    off_t at = 0;
    for (;;) {
        // Reading at an explicit offset starts the copy at byte 0 wherever the writer left the
        // position of fd_.
        ssize_t n = ::pread(fd_, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = Reason("cannot read back", temp_);
            return false;
        }
        if (n == 0) return true;
        if (!WriteAll(copyTo_, buf, static_cast<size_t>(n))) {
            if (errno == EPIPE && path_ == "-") {
                StopForClosedOutput(); // nothing to tell a pipeline that stopped reading
                error.clear();
                return false;
            }
            error = Reason("cannot write", path_ == "-" ? "standard output" : path_);
            return false;
        }
        at += n;
    }
}

void OutputTarget::SyncSoFar() {
    // Only a file that will be renamed into place is synced. The order of the tests matters: a
    // sync is requested only for an open Replace file, and the fallback below runs only when the
    // request is declined.
    if (kind_ != Kind::Replace || fd_ < 0 || sync_.Request(fd_)) return;
#ifdef SYNC_FILE_RANGE_WRITE
    // No thread: the disk's writing at least starts now.
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool OutputTarget::Commit(std::string& error) {
    bool ok = true;
    switch (kind_) {
    case Kind::Replace:
        // A sync of the file so far that failed fails the commit, though
        // the last one may find nothing left to tell.
        if (const int failed = sync_.Finish(); failed != 0) {
            // Reason reads errno, so the failure of the earlier sync is put back there.
            errno = failed;
            error = Reason("cannot write", path_);
            ok = false;
            break;
        }
        // The order is the guarantee: data reaches the disk and permissions are set before the
        // rename, so the output's name never shows a half-written file or the temporary file's
        // narrow mode. A failure at any step leaves the old output in place.
        if (::fsync(fd_) != 0 || ::fchmod(fd_, mode_) != 0 ||
            ::rename(temp_.c_str(), path_.c_str()) != 0) {
            error = Reason("cannot write", path_);
            ok = false;
        } else {
            // The file now bears the output's name; an empty temp_ keeps Discard from unlinking.
            temp_.clear();
        }
        break;
    case Kind::Copy:
        ok = CopyOut(error);
        break;
    case Kind::Direct:
    case Kind::None:
        break;
    }
    // Runs on success and failure alike: it closes the descriptors and, after a failed Replace,
    // removes the temporary file.
    Discard(false);
    return ok;
}

// Ends the output without committing it. With keepPartial, what was written so far is still
// delivered, by rename or by copy, and a failure to do so is not reported.
void OutputTarget::Discard(bool keepPartial) {
    (void)sync_.Finish(); // nothing syncs the file as it goes
    if (keepPartial && kind_ == Kind::Replace && !temp_.empty()) {
        // No fsync here, unlike in Commit. If either step fails, temp_ stays set and the file is
        // unlinked below.
        if (::fchmod(fd_, mode_) == 0 && ::rename(temp_.c_str(), path_.c_str()) == 0) temp_.clear();
    } else if (keepPartial && kind_ == Kind::Copy && fd_ >= 0) {
        std::string ignored;
        CopyOut(ignored);
    }
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    Close();
    // With the kind reset and the fields cleared, a repeated call, such as the destructor's, finds
    // nothing to do.
    kind_ = Kind::None;
}

} // namespace scodl::tool
