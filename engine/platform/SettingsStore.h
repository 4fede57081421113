// The persistent key-value store of the game's options and scores: integers and booleans under text
// keys. FileSettingsStore keeps one JSON file in the writable directory and rewrites it atomically on
// every change, so a crash leaves the old or the new file, never half of one. A file it cannot read
// is never taken for an empty store: see FileSettingsStore::load.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored integer, or `def` when the key is absent or holds something else.
    virtual int getInt(const std::string& key, int def) = 0;
    // Stores and persists; false when it could not be written (the value still holds in memory).
    virtual bool setInt(const std::string& key, int value) = 0;
    // The stored boolean (an integer reads as value != 0), or `def`.
    virtual bool getBool(const std::string& key, bool def) = 0;
    virtual bool setBool(const std::string& key, bool value) = 0;
    // The stored text, or `def` when the key is absent or holds something else.
    virtual std::string getString(const std::string& key, const std::string& def) = 0;
    virtual bool setString(const std::string& key, const std::string& value) = 0;
    virtual bool contains(const std::string& key) = 0;
    // Deletes the key; true when the store was persisted (also when the key was absent).
    virtual bool remove(const std::string& key) = 0;
    // Integers set, or deleted where the value is nullopt, all persisted by one write; true when
    // that write succeeded (or nothing changed).
    using Changes = std::vector<std::pair<std::string, std::optional<int>>>;
    virtual bool apply(const Changes& changes);
    // True when a value stored under the key may exist but cannot be given: the file could not be
    // read or was damaged, or the key's entry was dropped or holds neither an integer nor a boolean.
    // Data kept elsewhere under such a key (a picture named by a score key) is not orphaned.
    virtual bool lost(const std::string& key) {
        (void)key;
        return false;
    }
};

class FileSettingsStore : public SettingsStore {
public:
    // `path` is the full file name; empty keeps everything in memory only. Nothing is read until the
    // first access.
    explicit FileSettingsStore(std::string path);

    int getInt(const std::string& key, int def) override;
    bool setInt(const std::string& key, int value) override;
    bool getBool(const std::string& key, bool def) override;
    bool setBool(const std::string& key, bool value) override;
    std::string getString(const std::string& key, const std::string& def) override;
    bool setString(const std::string& key, const std::string& value) override;
    bool contains(const std::string& key) override;
    bool remove(const std::string& key) override;
    bool apply(const Changes& changes) override;
    bool lost(const std::string& key) override;

    const std::string& path() const { return _path; }
    // Forgets the memory copy; the next access reads the file again.
    void reload() {
        std::lock_guard lock(_mutex);
        _loaded = false;
    }

    // Values deeper than this refuse the whole file; the store itself writes only depth 1.
    static constexpr int kMaxDepth = 8;
    static constexpr size_t kMaxBytes = 4u << 20;

private:
    void load();
    // Writes the file; called with the store's lock held by `lock`, which it lets go meanwhile.
    bool save(std::unique_lock<std::mutex>& lock);

    std::string _path;
    // The gallery's worker writes its scores while the frame thread reads and writes the rest; each
    // call runs alone, but for its file write (see save).
    std::mutex _mutex;
    std::mutex _writeMutex; // one file write at a time
    uint64_t _changes = 0;  // changes made in memory, counted
    uint64_t _written = 0;  // of those, how many the last write took to the disk
    bool _writtenOk = true;
    // Plain entries of kinds we do not understand are kept as they are, so they survive a rewrite.
    nlohmann::json _data = nlohmann::json::object();
    bool _loaded = false;
    // Every key is lost: the file was damaged or could not be read.
    bool _allLost = false;
    // Keys whose nested values were dropped when the file was read.
    std::set<std::string> _dropped;
};

} // namespace eng
