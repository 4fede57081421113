// File access for the engine and the game: resource look-up through a search list, the writable
// directory, and plain file operations. Behind an interface so tests can inject faults; the default
// implementation uses std::filesystem, which works the same on the desktop and in the browser.
#pragma once

#include "engine/core/Image.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// Why a read gave nothing: only `missing` means there is no file; anything else (no permission, a
// directory in its place, too large, an I/O error) means data may be there that must not be lost.
struct ReadFailure {
    bool missing = false;
    std::string reason;
};

class Files {
public:
    virtual ~Files() = default;

    // Whole file as bytes; nullopt when it cannot be read, and then `failure` (if given) says why.
    // Refuses files above maxBytes (logged unless the caller asked why).
    virtual std::optional<std::string> readFile(const std::string& path, size_t maxBytes = 64u << 20,
                                                ReadFailure* failure = nullptr);
    // The one way anything is written: a temporary file beside `path` created exclusively and never
    // through a link (a stale one is replaced), synced, renamed over `path`, then the directory
    // synced, so a crash or power cut leaves the old or the new file. False with errno set on failure.
    virtual bool writeFileAtomic(const std::string& path, const std::string& data);
    virtual bool fileExists(const std::string& path);
    virtual bool directoryExists(const std::string& path);
    // Creates the directory and missing parents; true when it exists afterwards.
    virtual bool createDirectory(const std::string& path);
    // True on success; a missing source reports false and changes nothing.
    virtual bool renameFile(const std::string& from, const std::string& to);
    virtual bool removeFile(const std::string& path);
    virtual std::vector<std::string> listDirectory(const std::string& path);
    // A picture on its way that is not here yet (the browser build streams most pictures after the
    // first frame): its size, so that it can be laid out before its pixels come. Look-ups find such a
    // file; reads fail until it has arrived.
    virtual std::optional<ImageSize> arrivingPicture(const std::string& path) {
        (void)path;
        return std::nullopt;
    }

    // Makes the renames and removals made in `dir` so far survive a power cut (a write syncs its own).
    // Where directories cannot be opened (the browser's file system) there is nothing to sync.
    void syncDirectory(const std::string& dir);

    // Removes the temporary files ("*.tmp", files or links, never directories) that writes cut short
    // by a crash left in `dir` and its subdirectories; call only while owning the folder.
    void removeStaleTempFiles(const std::string& dir);

    // Resource look-up: each search-list entry first (relative to the resource root), then the
    // root itself. Absolute paths are returned unchanged. Empty when nothing is found.
    std::string fullPathForFilename(const std::string& name);
    bool isResourceFile(const std::string& name) { return !fullPathForFilename(name).empty(); }

    void setResourceRoot(const std::string& root) { _resourceRoot = root; }
    const std::string& resourceRoot() const { return _resourceRoot; }
    void setSearchPaths(std::vector<std::string> paths) { _searchPaths = std::move(paths); }
    const std::vector<std::string>& searchPaths() const { return _searchPaths; }

    // The directory the game may write to, with a trailing '/'.
    void setWritablePath(const std::string& dir);
    const std::string& writablePath() const { return _writablePath; }

    // While read-only, every write, rename, removal and new directory inside the writable directory
    // fails with EROFS: the game runs on without saving and every file there stays as it was found.
    void setReadOnly(bool readOnly) { _readOnly = readOnly; }
    bool readOnly() const { return _readOnly; }

protected:
    // False (errno EROFS) when `path` lies in the writable directory while it is read-only.
    bool mayChange(const std::string& path) const;

private:
    std::string _resourceRoot = ".";
    std::vector<std::string> _searchPaths;
    std::string _writablePath = "./";
    // Read by writes on the picture encoder's thread too.
    std::atomic<bool> _readOnly = false;
};

// The process-wide instance; replace it (tests, fault injection) with setFiles.
Files& files();
void setFiles(std::unique_ptr<Files> f);

} // namespace eng
