/*
 * Connects the engine's host, file and score interfaces to the page through the slidetown_ calls.
 * A file change goes to the base class first, and a successful one under the writable directory is
 * then reported to the page, which journals and saves it. loadStreamedList fills the two tables
 * that fileExists and arrivingPicture consult, so a file can count as existing before its data is
 * in the file system.
 */
#include "engine/platform/web/WebServices.h"

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/web/WebBridge.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>

namespace eng {

bool WebHost::openUrl(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log(LogLevel::Warning, "Refusing to open link: %s", url.c_str());
        return false;
    }
    log(LogLevel::Info, "Open link: %s", url.c_str());
    return slidetown_open_url(url.c_str()) != 0;
}

void WebHost::shareText(const std::string& text) {
    log(LogLevel::Info, "Share: %s", text.c_str());
    slidetown_share(text.c_str());
}

void WebFiles::changed(const std::string& path) {
    const std::string& dir = writablePath();
    if (path.compare(0, dir.size(), dir) == 0) slidetown_storage_changed(path.c_str());
}

bool WebFiles::writeFileAtomic(const std::string& path, const std::string& data) {
    bool ok = Files::writeFileAtomic(path, data);
    if (ok) changed(path);
    return ok;
}

bool WebFiles::createDirectory(const std::string& path) {
    // Asked before creating, since afterwards the directory is there either way; one that already
    // existed is no change to journal.
    bool existed = Files::directoryExists(path);
    bool ok = Files::createDirectory(path);
    if (ok && !existed) changed(path);
    return ok;
}

bool WebFiles::renameFile(const std::string& from, const std::string& to) {
    bool ok = Files::renameFile(from, to);
    // The new name first: a page closed in between keeps both names rather than neither.
    if (ok) {
        changed(to);
        changed(from);
    }
    return ok;
}

bool WebFiles::removeFile(const std::string& path) {
    bool ok = Files::removeFile(path);
    if (ok) changed(path);
    return ok;
}

bool WebFiles::fileExists(const std::string& path) {
    return Files::fileExists(path) || _streamed.count(path) != 0 || _arriving.count(path) != 0;
}

std::optional<ImageSize> WebFiles::arrivingPicture(const std::string& path) {
    auto it = _arriving.find(path);
    // Once the data is in the file system the picture no longer counts as arriving, though its
    // entry stays in the table.
    if (it == _arriving.end() || Files::fileExists(path)) return std::nullopt;
    return it->second;
}

void WebFiles::loadStreamedList(const std::string& listFile) {
    auto text = readFile(listFile, 1u << 20);
    if (!text) return;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        ImageSize size;
        char path[1024];
        // "640 480 /app/a.png" converts three fields and is an arriving picture; "sounds/a.ogg"
        // fails at the first number and is a streamed file. 1023 leaves room for the terminator.
        if (std::sscanf(line.c_str(), "%d %d %1023s", &size.width, &size.height, path) == 3)
            _arriving[path] = size;
        else if (!line.empty())
            _streamed.insert(resourceRoot() + "/" + line);
    }
}

void WebGameServices::showAllLeaderboards() {
    nlohmann::json boards = nlohmann::json::object();
    for (const auto& [name, scores] : allScores())
        boards[name] = scores;
    slidetown_show_leaderboards(boards.dump().c_str());
    LocalGameServices::showAllLeaderboards();
}

std::string browserLanguage() {
    char buf[64] = {};
    slidetown_language(buf, sizeof buf);
    return normalizeLanguage(buf);
}

} // namespace eng
