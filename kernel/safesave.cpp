// The safe-save helper behind every writer.
#include "kernel/safesave.h"

#include "kernel/report.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SafeFile::~SafeFile() { Discard(); }

namespace {

// The kernel's protected_symlinks rule, which a save that resolves links
// itself would sidestep: a link in a sticky world-writable directory (/tmp, a
// shared folder) is followed only when it belongs to the one saving or to the
// directory's owner, so nobody can plant a link there that sends a save
// elsewhere.
bool MayFollow(const std::string& link, const struct stat& st)
{
    auto slash = link.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
    struct stat d {};
    if (stat(dir.c_str(), &d) != 0) return true;  // the open that follows says what is wrong
    bool shared = (d.st_mode & S_ISVTX) && (d.st_mode & S_IWOTH);
    return !shared || st.st_uid == geteuid() || st.st_uid == d.st_uid;
}

// The file a save writes: the path with every symbolic link at its end
// followed, also one that names nothing yet (that file is created and the
// link stays). Empty with errno ELOOP for a chain that never ends, EPERM for a
// link the rule above does not let the save follow.
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (!MayFollow(path, st)) {
            errno = EPERM;
            return {};
        }
        std::string link(st.st_size > 0 ? (size_t)st.st_size + 1 : 4096, '\0');
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return path;
        link.resize((size_t)n);
        if (link.empty()) return path;
        if (link[0] == '/') {
            path = link;
        } else {
            auto slash = path.rfind('/');
            path = slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
        }
    }
    errno = ELOOP;
    return {};
}

constexpr int kSlots = 64;  // saves of one target at the same time

// What every temporary of a save of `base` starts with: the target's own
// name when the whole temporary name fits in a directory entry, else a hash
// of it, so the next save of the same target finds what a killed one left.

std::string TemporaryStem(const std::string& base)
{
    std::string stem = "." + base + ".ordwell-save-";
    if (stem.size() + 32 <= NAME_MAX) return stem;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : base) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)hash);
    return "." + std::string(hex) + ".ordwell-save-";
}

// The slot number of a temporary name made from stem.
int Slot(const std::string& name, const std::string& stem) { return std::atoi(name.c_str() + stem.size()); }

// A temporary is left unlocked by a save that was killed; one that is empty
// and new may be a save's that has created it and not yet locked it.
constexpr time_t kFreshSeconds = 10;

// Removes a temporary left by a save that was killed: nothing holds its lock
// (a save holds it from just after creating the file until closing it) and
// it has bytes or is older than a save takes to lock it. True when removed.
bool RemoveIfStale(int dir, const char* name)
{
    int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                 (st.st_size > 0 || time(nullptr) - st.st_mtime > kFreshSeconds) && unlinkat(dir, name, 0) == 0;
    close(fd);
    return stale;
}

}  // namespace

bool SafeFile::Open(const char* path, Status& status)
{
    Discard();
    refused_ = false;
    if (!path || !*path) return false;
    target_ = FollowLinks(path);
    if (target_.empty()) {
        refused_ = true;
        const bool foreign = errno == EPERM;
        status.Fail(
            StatusCode::LINK_REFUSED, "ERROR",
            foreign ? "Output path is a link owned by another user!" : "Too many symbolic links in output path!",
            KB_OK | KB_ICONEXCLAMATION, KB_ICONEXCLAMATION);
        return false;
    }
    struct stat st {};
    bool exists = stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return false;  // a directory is no target
    // A read-only file is kept as it is, even where the directory would let
    // it be replaced (and even for root, who may write anything).
    if (exists && ((st.st_mode & 0222) == 0 || access(target_.c_str(), W_OK) != 0)) {
        refused_ = true;
        status.Fail(StatusCode::NO_ACCESS, "ERROR", "Output file is read-only!", KB_OK | KB_ICONEXCLAMATION,
                    KB_ICONEXCLAMATION);
        return false;
    }
    std::string dir = ".";
    base_ = target_;
    if (auto slash = target_.rfind('/'); slash != std::string::npos) {
        dir = slash == 0 ? "/" : target_.substr(0, slash);
        base_ = target_.substr(slash + 1);
    }
    // Names relative to the directory, so the temporary fits wherever the
    // target's own path does.
    dir_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) return false;
    // Slots 1, 2, ... of the target's temporary name (.NAME.ordwell-save-N.tmp):
    // the first free one, a killed save's taken over, one of a save still
    // running left alone.
    const std::string stem = TemporaryStem(base_);
    int fd = -1;
    for (int slot = 1, tries = 0; slot <= kSlots && tries < 4 * kSlots && fd < 0; ++tries) {
        temp_ = stem + std::to_string(slot) + ".tmp";
        fd = openat(dir_, temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            flock(fd, LOCK_EX | LOCK_NB);  // a new file: nobody else can hold it
            break;
        }
        if (errno != EEXIST) break;
        if (!RemoveIfStale(dir_, temp_.c_str())) ++slot;
    }
    // Those of killed saves in the slots above, up to the first free one.
    for (int slot = fd >= 0 ? Slot(temp_, stem) + 1 : kSlots + 1; slot <= kSlots; ++slot) {
        const std::string name = stem + std::to_string(slot) + ".tmp";
        struct stat left {};
        if (fstatat(dir_, name.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0) break;
        RemoveIfStale(dir_, name.c_str());
    }
    if (fd < 0) {
        temp_.clear();
        close(dir_);
        dir_ = -1;
        return false;
    }
    // Keep the old file's permissions; a new file gets the usual 0666 & ~umask.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    stream_ = fdopen(fd, "w+b");
    if (!stream_) {
        close(fd);
        Discard();
        return false;
    }
    buffer_.resize(1 << 16);
    setvbuf(stream_, buffer_.data(), _IOFBF, buffer_.size());
    failed_ = false;
    return true;
}

bool SafeFile::Commit(Status& status)
{
    if (!stream_) {
        ReportWriteFailure(status);
        return false;
    }
    bool ok = !failed_ && std::fflush(stream_) == 0 && !std::ferror(stream_) && fdatasync(fileno(stream_)) == 0;
    // Renamed while still open, so its lock says to the next save that it is
    // no killed save's leftover until it has its final name.
    if (ok) ok = renameat(dir_, temp_.c_str(), dir_, base_.c_str()) == 0;
    if (ok) temp_.clear();
    std::fclose(stream_);  // every byte is on the disk: a failing close loses none
    stream_ = nullptr;
    Discard();
    if (!ok) ReportWriteFailure(status);
    return ok;
}

void SafeFile::Discard()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temp_.empty()) {
        unlinkat(dir_, temp_.c_str(), 0);
        temp_.clear();
    }
    if (dir_ >= 0) {
        close(dir_);
        dir_ = -1;
    }
}

void ReportWriteFailure(Status& status)
{
    status.Fail(StatusCode::WRITE_FAILED, "ERROR", "Unable to write output file!", KB_OK | KB_ICONEXCLAMATION,
                KB_ICONEXCLAMATION);
}

void ReportOpenFailure(Status& status)
{
    status.Fail(StatusCode::WRITE_FAILED, "ERROR", "Unable to open output file!", KB_OK | KB_ICONEXCLAMATION,
                KB_ICONEXCLAMATION);
}

int16_t SaveThrough(const char* path, bool (*write)(FILE* out, void* context), void* context, Status& status)
{
    SafeFile file;
    if (!file.Open(path, status)) {
        if (!file.Refused()) ReportOpenFailure(status);
        return -1;
    }
    if (!write(file.Stream(), context)) file.Fail();
    return file.Commit(status) ? 0 : -1;
}

int16_t SaveWholeFile(const char* path, const std::vector<uint8_t>& bytes, Status& status)
{
    return SaveThrough(
        path,
        [](FILE* out, void* context) {
            auto* v = (const std::vector<uint8_t>*)context;
            return std::fwrite(v->data(), 1, v->size(), out) == v->size();
        },
        (void*)&bytes, status);
}
