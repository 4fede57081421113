/*
 * Loads one locale table and answers text lookups from it through a single shared instance.
 * initManager has to run before the screens ask for texts, since until then getString hands back
 * the keys.
 */
#include "StringManager.h"

#include "GameConstants.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PropertyList.h"

StringManager* StringManager::getInstance() {
    static StringManager instance;
    return &instance;
}

void StringManager::initManager() {
    bool korean = eng::platform().device().isKorean();
    std::string path = std::string(kLocalePath) + (korean ? "kr.xml" : "en.xml");
    // Dropped before the file check, so a failed reload does not keep serving the earlier
    // language.
    _table.reset();
    if (!eng::files().isResourceFile(path)) {
        // The screens will show their keys instead of texts; say why once.
        eng::warnf("Could not found file : %s", path.c_str());
        return;
    }
    _table = eng::readPropertyList(path);
}

std::string StringManager::getString(const std::string& key) {
    if (!_table) return key;
    auto it = _table->find(key);
    // An empty key counts as absent even if the table holds one.
    if (key.empty() || it == _table->end()) {
        eng::warnf("Could not found string data : %s", key.c_str());
        return "";
    }
    return it->second;
}
