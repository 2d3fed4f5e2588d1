// The safe-save helper behind every writer.
#include "kernel/safesave.h"

#include "kernel/report.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SafeFile::~SafeFile() { Discard(); }

namespace {

// The file a save writes: the path with every symbolic link at its end
// followed, also one that names nothing yet (that file is created and the
// link stays). Empty with errno ELOOP for a chain that never ends.
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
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

// A temporary name beside the target's, in one directory entry: the target's
// own name with a prefix and suffix when that fits, else a short one.
// try_ is the attempt's number: with the clock's nanoseconds and the thread,
// two saves at once (or one after a name was taken) draw different names
// without a counter kept between calls.
std::string TemporaryName(const std::string& base, int try_)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned seed = (unsigned)getpid() * 2654435761u ^ (unsigned)now.tv_sec ^ (unsigned)now.tv_nsec * 40503u ^
                    (unsigned)gettid() * 69069u ^ (unsigned)try_ * 2246822519u;
    std::string tail = ".";
    for (int i = 0; i < 6; ++i) {
        seed = seed * 1103515245u + 12345u;
        tail += letters[(seed >> 16) % (sizeof letters - 1)];
    }
    std::string name = "." + base + tail;
    if (name.size() > NAME_MAX) name = ".o" + tail;
    return name;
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
        status.Fail(StatusCode::LINK_REFUSED, "ERROR", "Too many symbolic links in output path!",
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
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        temp_ = TemporaryName(base_, tries);
        fd = openat(dir_, temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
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
    ok = (std::fclose(stream_) == 0) && ok;
    stream_ = nullptr;
    if (ok) ok = renameat(dir_, temp_.c_str(), dir_, base_.c_str()) == 0;
    if (ok) temp_.clear();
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
