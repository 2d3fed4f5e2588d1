// The safe-save helper behind every writer.
#include "kernel/safesave.h"

#include "kernel/report.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SafeFile::~SafeFile() { Discard(); }

bool SafeFile::Open(const char* path)
{
    Discard();
    if (!path || !*path) return false;
    target_ = path;
    struct stat st {};
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return false;   // a directory is no target
    // Through a symbolic link the file it names is replaced, and the link stays.
    struct stat link {};
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    std::string dir = ".";
    std::string base = target_;
    if (auto slash = target_.rfind('/'); slash != std::string::npos) {
        dir = slash == 0 ? "/" : target_.substr(0, slash);
        base = target_.substr(slash + 1);
    }
    std::string pattern = dir + "/." + base + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    // Keep the old file's permissions; a new file gets the usual 0666 & ~umask.
    mode_t mode;
    if (stat(target_.c_str(), &st) == 0) {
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
        unlink(pattern.c_str());
        return false;
    }
    buffer_.resize(1 << 16);
    setvbuf(stream_, buffer_.data(), _IOFBF, buffer_.size());
    temp_ = pattern;
    failed_ = false;
    return true;
}

bool SafeFile::Commit()
{
    if (!stream_) return false;
    bool ok = !failed_ && std::fflush(stream_) == 0 && !std::ferror(stream_) && fdatasync(fileno(stream_)) == 0;
    ok = (std::fclose(stream_) == 0) && ok;
    stream_ = nullptr;
    if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void SafeFile::Discard()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

void ReportWriteFailure() { KernelError("ERROR", "Unable to write output file!"); }

int16_t SaveThrough(const char* path, bool (*write)(FILE* out, void* context), void* context)
{
    SafeFile file;
    if (!file.Open(path)) {
        KernelError("ERROR", "Unable to open output file!");
        return -1;
    }
    if (!write(file.Stream(), context)) file.Fail();
    if (!file.Commit()) {
        ReportWriteFailure();
        return -1;
    }
    return 0;
}

int16_t SaveWholeFile(const char* path, const std::vector<uint8_t>& bytes)
{
    return SaveThrough(
        path,
        [](FILE* out, void* context) {
            auto* v = (const std::vector<uint8_t>*)context;
            return std::fwrite(v->data(), 1, v->size(), out) == v->size();
        },
        (void*)&bytes);
}
