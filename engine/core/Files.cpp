/*
 * Reads, writes and finds files for the engine through one process-wide Files object. Writes go to
 * a temporary file that is synced and then renamed into place, and the operations that change the
 * disk first ask mayChange, which turns them down inside the writable directory while it is
 * read-only. Look-ups try the search list under the resource root, then the root itself. Failures
 * come back as return values, with errno or a ReadFailure giving the reason for writes and reads.
 */
#include "engine/core/Files.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace eng {

namespace {

std::string describeErrno(int err) {
    return err == ENOENT ? "no such file" : std::strerror(err);
}

// A bare file name gives an empty string, which syncDirectory takes as the current directory.
std::string parentOf(const std::string& path) {
    return fs::path(path).parent_path().string();
}

// Creates `tmp` for writing, never through whatever a crash or someone else left under that name.
int createExclusive(const std::string& tmp) {
    int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // The mode survives the rename, so a file saved this way ends up readable and writable by its
    // owner only.
    int fd = ::open(tmp.c_str(), flags, 0600);
    // A leftover file or a planted link is removed (the link itself, not what it points to), then the
    // name is created afresh; a directory there stays and the write fails.
    if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0) fd = ::open(tmp.c_str(), flags, 0600);
    return fd;
}

} // namespace

void Files::syncDirectory(const std::string& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // EINVAL and EROFS mean that this file system does not sync directories, which is no cause for
    // a warning. Other errors are only logged, since the change itself has already been made.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        log(LogLevel::Warning, "Could not sync directory %s: %s", dir.c_str(), std::strerror(errno));
    ::close(fd);
}

// Opens the file, checks its kind and size on the open descriptor, then reads exactly the size
// found. Every refusal goes through `fail`, so `failure` is written only when nullopt is returned.
std::optional<std::string> Files::readFile(const std::string& path, size_t maxBytes, ReadFailure* failure) {
    auto fail = [&](bool missing, std::string reason) -> std::optional<std::string> {
        if (failure) *failure = {missing, std::move(reason)};
        return std::nullopt;
    };
    if (path.empty()) return fail(true, "no file named");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        return fail(err == ENOENT, describeErrno(err));
    }
    struct stat st {};
    // Asking the descriptor, not the path, makes the answer hold for the very file being read. If
    // fstat fails, `st` is still all zero and the reason is "not a regular file".
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return fail(false, dir ? "a directory is in its place" : "not a regular file");
    }
    auto size = static_cast<uint64_t>(st.st_size);
    // Checked before the string is allocated, so an oversized file costs no memory.
    if (size > maxBytes) {
        ::close(fd);
        // A caller that asks why reports it in its own words.
        if (!failure) log(LogLevel::Warning, "File too large, not read: %s", path.c_str());
        return fail(false, "larger than " + std::to_string(maxBytes) + " bytes");
    }
    std::string data(static_cast<size_t>(size), '\0');
    size_t done = 0;
    // One read may return fewer bytes than asked, or be interrupted by a signal, so it repeats
    // until the size is reached. Zero bytes before that means the file became shorter; bytes added
    // after fstat are not read.
    while (done < data.size()) {
        ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : 0;
            ::close(fd);
            return fail(false, err ? std::strerror(err) : "it shrank while being read");
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return data;
}

bool Files::mayChange(const std::string& path) const {
    if (!_readOnly) return true;
    std::error_code ec;
    // Normalising resolves ".." in the text before the prefixes are compared: with "/save/" as the
    // writable path, "/save/../x" becomes "/x" and lies outside. The trailing '/' of _writablePath
    // keeps "/save2/x" from matching.
    std::string abs = fs::absolute(path, ec).lexically_normal().string();
    if (ec || abs.compare(0, _writablePath.size(), _writablePath) != 0) return true;
    errno = EROFS;
    return false;
}

bool Files::writeFileAtomic(const std::string& path, const std::string& data) {
    if (!mayChange(path)) return false;
    std::string tmp = path + ".tmp";
    int fd = createExclusive(tmp);
    if (fd < 0) return false;
    auto abandon = [&] {
        // Closing and unlinking may overwrite errno, and the caller is promised the error that
        // stopped the write.
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = err;
        return false;
    };
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller.
            if (n == 0) errno = EIO;
            return abandon();
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a power cut could leave the final
    // name on a file with missing contents.
    if (::fsync(fd) != 0) return abandon();
    if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        errno = err;
        return false;
    }
    // The new file is in place by now, so trouble syncing the directory does not turn the result
    // into false.
    syncDirectory(parentOf(path));
    return true;
}

bool Files::fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool Files::directoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool Files::createDirectory(const std::string& path) {
    std::error_code ec;
    if (!mayChange(path)) return fs::is_directory(path, ec);
    fs::create_directories(path, ec);
    // Asked of the disk because create_directories returns false for a directory that already
    // existed, which counts as success here.
    return fs::is_directory(path, ec);
}

bool Files::renameFile(const std::string& from, const std::string& to) {
    if (!mayChange(from) || !mayChange(to)) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool Files::removeFile(const std::string& path) {
    if (!mayChange(path)) return false;
    std::error_code ec;
    // Removing something that is not there gives no error but returns false.
    return fs::remove(path, ec) && !ec;
}

std::vector<std::string> Files::listDirectory(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the walk, and the names gathered so far are returned, in whatever order the
    // file system gives them.
    for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

void Files::removeStaleTempFiles(const std::string& dir) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // symlink_status looks at a link itself, so a link named "*.tmp" that points to a
        // directory is removed as a link.
        auto status = it->symlink_status(ec);
        if (ec || fs::is_directory(status) || it->path().extension() != ".tmp") continue;
        if (removeFile(it->path().string()))
            log(LogLevel::Info, "Removed a stale temporary file: %s", it->path().c_str());
    }
}

std::string Files::fullPathForFilename(const std::string& name) {
    if (name.empty()) return {};
    if (name.front() == '/') return fileExists(name) ? name : std::string();
    // The first hit wins, so an earlier search path overrides later ones and the root.
    for (const auto& dir : _searchPaths) {
        std::string p = _resourceRoot + "/" + dir + "/" + name;
        if (fileExists(p)) return p;
    }
    std::string p = _resourceRoot + "/" + name;
    return fileExists(p) ? p : std::string();
}

void Files::setWritablePath(const std::string& dir) {
    // Kept absolute: pictures saved there (the gallery's snapshots) are loaded back by full path,
    // and a relative one would be looked up among the resources instead.
    std::error_code ec;
    fs::path abs = dir.empty() ? fs::path() : fs::absolute(dir, ec);
    _writablePath = ec || abs.empty() ? dir : abs.lexically_normal().string();
    // mayChange compares this as a prefix and relies on the '/' at its end.
    if (_writablePath.empty() || _writablePath.back() != '/') _writablePath += '/';
}

namespace {
std::unique_ptr<Files>& instance() {
    static std::unique_ptr<Files> f = std::make_unique<Files>();
    return f;
}
} // namespace

Files& files() {
    return *instance();
}

// `f` must not be null. The old instance is destroyed here, so references obtained from files()
// before the swap must not be used afterwards.
void setFiles(std::unique_ptr<Files> f) {
    // Keep the look-up settings when a test swaps the implementation.
    auto& cur = instance();
    f->setResourceRoot(cur->resourceRoot());
    f->setSearchPaths(cur->searchPaths());
    f->setWritablePath(cur->writablePath());
    cur = std::move(f);
}

} // namespace eng
