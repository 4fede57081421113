#include "engine/platform/SettingsStore.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/JsonFile.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace eng {

bool SettingsStore::apply(const Changes& changes) {
    bool ok = true;
    for (const auto& [key, value] : changes)
        ok = (value ? setInt(key, *value) : remove(key)) && ok;
    return ok;
}

FileSettingsStore::FileSettingsStore(std::string path) : _path(std::move(path)) {}

namespace {

bool fitsInt(const nlohmann::json& v) {
    if (!v.is_number_integer()) return false;
    auto n = v.get<int64_t>();
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
}

// "a, b, c and 4 more" for a log line that must stay one line whatever a file holds.
std::string someNames(const std::vector<std::string>& names) {
    constexpr size_t kShown = 5;
    std::string out;
    for (size_t i = 0; i < names.size() && i < kShown; ++i)
        out += (i ? ", " : "") + names[i].substr(0, 40);
    if (names.size() > kShown) out += " and " + std::to_string(names.size() - kShown) + " more";
    return out;
}

} // namespace

// Only a missing file means an empty store. A file that cannot be read turns saving off for the
// whole data folder, since writing anything (this store, the gallery's pictures) on top of what we
// could not see may destroy it. A damaged file is kept aside; entries of the wrong shape are dropped
// or ignored, and reported.
void FileSettingsStore::load() {
    if (_loaded) return;
    _loaded = true;
    _data = nlohmann::json::object();
    if (_path.empty()) return;
    JsonFile file = readJsonFile(_path, kMaxBytes, kMaxDepth);
    switch (file.state) {
    case JsonFile::State::Missing:
        return;
    case JsonFile::State::Unreadable:
        _allLost = true;
        files().setReadOnly(true);
        log(LogLevel::Error, "Cannot read settings file %s (%s); running without saving", _path.c_str(),
            file.reason.c_str());
        return;
    case JsonFile::State::Read:
        if (file.value.is_object()) break;
        [[fallthrough]];
    case JsonFile::State::Damaged:
        _allLost = true;
        if (!keepAsCorrupt(_path)) {
            files().setReadOnly(true);
            log(LogLevel::Error,
                "Settings file %s is corrupt and could not be moved aside; running without saving",
                _path.c_str());
            return;
        }
        log(LogLevel::Warning, "Settings file %s is corrupt; kept as %s.corrupt, starting empty",
            _path.c_str(), _path.c_str());
        return;
    }

    std::vector<std::string> nested, odd;
    for (auto it = file.value.begin(); it != file.value.end();) {
        if (it->is_structured()) {
            nested.push_back(it.key());
            _dropped.insert(it.key());
            it = file.value.erase(it);
            continue;
        }
        // Texts are the store's own entries too (the score server's player): no warning for them.
        if (!it->is_boolean() && !fitsInt(*it) && !it->is_string()) odd.push_back(it.key());
        ++it;
    }
    _data = std::move(file.value);
    if (!nested.empty()) {
        // The store never writes nested values; keep the original for whoever wants to look at it.
        files().writeFileAtomic(_path + ".corrupt", file.text);
        log(LogLevel::Warning,
            "Settings file %s: dropped %zu nested entries (%s), original kept as %s.corrupt", _path.c_str(),
            nested.size(), someNames(nested).c_str(), _path.c_str());
    }
    if (!odd.empty())
        log(LogLevel::Warning,
            "Settings file %s: ignoring %zu entries that are not integers, flags or texts (%s)",
            _path.c_str(), odd.size(), someNames(odd).c_str());
}

bool FileSettingsStore::save(std::unique_lock<std::mutex>& lock) {
    if (_path.empty()) return true;
    // Saving is off and whoever turned it off has said so: no line for each write.
    if (files().readOnly()) return false;
    // The file is written outside the store's lock, so that a reader (the frame thread) never waits
    // for the disk while another thread writes. Writes go one at a time, each of the values as they
    // are then, so an older file never lands after a newer one.
    const uint64_t change = ++_changes;
    lock.unlock();
    std::lock_guard writing(_writeMutex);
    lock.lock();
    // A write that began after this change has taken it to the disk already.
    if (_written >= change) return _writtenOk;
    const uint64_t upTo = _changes;
    std::string text = jsonText(_data);
    lock.unlock();
    bool ok = files().writeFileAtomic(_path, text);
    int error = errno;
    lock.lock();
    _written = upTo;
    _writtenOk = ok;
    if (!ok)
        log(LogLevel::Error, "Could not write settings file %s: %s", _path.c_str(), std::strerror(error));
    return ok;
}

bool FileSettingsStore::apply(const Changes& changes) {
    std::unique_lock lock(_mutex);
    load();
    bool changed = false;
    for (const auto& [key, value] : changes) {
        if (value) {
            _data[key] = *value;
            changed = true;
        } else {
            changed = _data.erase(key) > 0 || changed;
        }
    }
    return !changed || save(lock);
}

bool FileSettingsStore::lost(const std::string& key) {
    std::lock_guard lock(_mutex);
    load();
    if (_allLost || _dropped.count(key)) return true;
    auto it = _data.find(key);
    return it != _data.end() && !it->is_boolean() && !fitsInt(*it);
}

int FileSettingsStore::getInt(const std::string& key, int def) {
    std::lock_guard lock(_mutex);
    load();
    auto it = _data.find(key);
    if (it == _data.end()) return def;
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (fitsInt(*it)) return it->get<int>();
    return def;
}

bool FileSettingsStore::setInt(const std::string& key, int value) {
    std::unique_lock lock(_mutex);
    load();
    _data[key] = value;
    return save(lock);
}

bool FileSettingsStore::getBool(const std::string& key, bool def) {
    std::lock_guard lock(_mutex);
    load();
    auto it = _data.find(key);
    if (it == _data.end()) return def;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number_integer()) return it->get<int64_t>() != 0;
    return def;
}

bool FileSettingsStore::setBool(const std::string& key, bool value) {
    std::unique_lock lock(_mutex);
    load();
    _data[key] = value;
    return save(lock);
}

std::string FileSettingsStore::getString(const std::string& key, const std::string& def) {
    std::lock_guard lock(_mutex);
    load();
    auto it = _data.find(key);
    return it != _data.end() && it->is_string() ? it->get<std::string>() : def;
}

bool FileSettingsStore::setString(const std::string& key, const std::string& value) {
    std::unique_lock lock(_mutex);
    load();
    _data[key] = value;
    return save(lock);
}

bool FileSettingsStore::contains(const std::string& key) {
    std::lock_guard lock(_mutex);
    load();
    return _data.contains(key);
}

bool FileSettingsStore::remove(const std::string& key) {
    std::unique_lock lock(_mutex);
    load();
    if (_data.erase(key) == 0) return true;
    return save(lock);
}

} // namespace eng
