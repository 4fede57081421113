#include "engine/platform/SettingsStore.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <limits>

namespace eng {

FileSettingsStore::FileSettingsStore(std::string path) : _path(std::move(path)) {}

void FileSettingsStore::load() {
    if (_loaded) return;
    _loaded = true;
    _data = nlohmann::json::object();
    if (_path.empty()) return;
    auto text = files().readFile(_path, 4u << 20);
    if (!text) return; // no file yet: an empty store
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
        _data = std::move(parsed);
        return;
    }
    // Keep the damaged file for whoever wants to look at it, and start afresh.
    _startedAfresh = true;
    std::string aside = _path + ".corrupt";
    files().removeFile(aside);
    bool kept = files().renameFile(_path, aside);
    log(LogLevel::Warning, "Settings file %s is corrupt; %s, starting empty", _path.c_str(),
        kept ? ("kept as " + aside).c_str() : "could not move it aside");
}

bool FileSettingsStore::save() {
    if (_path.empty()) return true;
    if (files().writeFileAtomic(_path, _data.dump(2) + "\n")) return true;
    log(LogLevel::Error, "Could not write settings file %s", _path.c_str());
    return false;
}

int FileSettingsStore::getInt(const std::string& key, int def) {
    load();
    auto it = _data.find(key);
    if (it == _data.end()) return def;
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_number_integer()) {
        auto v = it->get<int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    }
    return def;
}

bool FileSettingsStore::setInt(const std::string& key, int value) {
    load();
    _data[key] = value;
    return save();
}

bool FileSettingsStore::getBool(const std::string& key, bool def) {
    load();
    auto it = _data.find(key);
    if (it == _data.end()) return def;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number_integer()) return it->get<int64_t>() != 0;
    return def;
}

bool FileSettingsStore::setBool(const std::string& key, bool value) {
    load();
    _data[key] = value;
    return save();
}

bool FileSettingsStore::contains(const std::string& key) {
    load();
    return _data.contains(key);
}

bool FileSettingsStore::remove(const std::string& key) {
    load();
    if (_data.erase(key) == 0) return true;
    return save();
}

} // namespace eng
