#include "engine/platform/sdl/DataFolder.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace eng {
namespace {

// Creates the directory, and any missing parents, private to the user.
bool makePrivateDir(const fs::path& dir, std::string& error) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    if (fs::exists(dir, ec)) {
        error = "it exists and is not a directory";
        return false;
    }
    auto parent = dir.parent_path();
    if (!parent.empty() && parent != dir && !makePrivateDir(parent, error)) return false;
    if (::mkdir(dir.c_str(), 0700) == 0 || (errno == EEXIST && fs::is_directory(dir, ec))) return true;
    error = std::strerror(errno);
    return false;
}

// Saves others can write to are saves others can change: make the folder private when it is the
// player's, else say so.
void checkPrivate(const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return;
    unsigned mode = st.st_mode & 07777;
    if (st.st_uid == ::geteuid() && ::chmod(dir.c_str(), 0700) == 0)
        log(LogLevel::Warning,
            "Data directory %s was writable by other users (mode %04o); made private (0700)", dir.c_str(),
            mode);
    else
        log(LogLevel::Warning,
            "Data directory %s is writable by other users (mode %04o); they could change the saves",
            dir.c_str(), mode);
}

// The game must be able to keep its settings and gallery: try a file, then remove it again.
bool probeWritable(const fs::path& dir, std::string& error) {
    fs::path probe = dir / (".write-test-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::write(fd, "x", 1) == 1;
    if (!ok) error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlink(probe.c_str());
    return ok;
}

} // namespace

DataFolder::~DataFolder() {
    if (_lockFd >= 0) ::close(_lockFd);
}

DataFolder::Outcome DataFolder::open(const std::string& dirName, std::string& error) {
    fs::path dir(dirName);
    if (!makePrivateDir(dir, error)) return Outcome::Unusable;
    if (!probeWritable(dir, error)) return Outcome::Unusable;

    fs::path lockPath = dir / kLockFileName;
    _lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (_lockFd < 0) {
        error = std::string("cannot open its lock file: ") + std::strerror(errno);
        return Outcome::Unusable;
    }
    if (::flock(_lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            char text[32] = {};
            ssize_t n = ::pread(_lockFd, text, sizeof text - 1, 0);
            long owner = n > 0 ? std::strtol(text, nullptr, 10) : 0;
            error = "another Slidetown" + (owner > 0 ? " (process " + std::to_string(owner) + ")" : "") +
                    " is using it";
            ::close(_lockFd);
            _lockFd = -1;
            return Outcome::InUse;
        }
        // A file system without locks: play on, as before there were any.
        log(LogLevel::Warning, "Cannot lock %s (%s); another Slidetown on this folder would not be noticed",
            lockPath.c_str(), std::strerror(errno));
    }
    // Who owns the folder, for the message a second game shows.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(_lockFd, 0) != 0 || ::pwrite(_lockFd, pid.data(), pid.size(), 0) < 0)
        log(LogLevel::Debug, "Could not note the owner in %s", lockPath.c_str());

    // Only the owner changes anything.
    checkPrivate(dir);
    files().removeStaleTempFiles(dir.string());
    return Outcome::Owned;
}

} // namespace eng
