// The persistent key-value store of the game's options and scores: integers and booleans under text
// keys. FileSettingsStore keeps one JSON file in the writable directory and rewrites it atomically on
// every change, so a crash leaves the old or the new file, never half of one.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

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
    virtual bool contains(const std::string& key) = 0;
    // Deletes the key; true when the store was persisted (also when the key was absent).
    virtual bool remove(const std::string& key) = 0;
    // True when the stored data could not be read and the store started empty, so that data kept
    // elsewhere under its keys (pictures named by a score key) is not taken for orphaned.
    virtual bool startedAfresh() { return false; }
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
    bool contains(const std::string& key) override;
    bool remove(const std::string& key) override;
    bool startedAfresh() override {
        load();
        return _startedAfresh;
    }

    const std::string& path() const { return _path; }
    // Forgets the memory copy; the next access reads the file again.
    void reload() { _loaded = false; }

private:
    void load();
    bool save();

    std::string _path;
    // Entries of kinds we do not understand are kept as they are, so they survive a rewrite.
    nlohmann::json _data = nlohmann::json::object();
    bool _loaded = false;
    bool _startedAfresh = false;
};

} // namespace eng
