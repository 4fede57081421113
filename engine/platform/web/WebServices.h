// The browser's host, file and game services: links open in a new tab, shared texts go to the
// system share sheet (else the clipboard), every write under the writable directory is journaled at
// once and saved to IndexedDB shortly after it happens, and the local leaderboards show as a page
// overlay.
#pragma once

#include "engine/core/Files.h"
#include "engine/platform/GameServices.h"
#include "engine/platform/Host.h"

#include <map>
#include <set>
#include <string>

namespace eng {

class WebHost : public Host {
public:
    bool openUrl(const std::string& url) override;
    void shareText(const std::string& text) override;
};

// Files whose writes under the writable directory are journaled at once (so they survive a reload a
// moment later) and schedule a save of that directory to IndexedDB (debounced, so a settings rewrite
// or a gallery re-ranking is saved once). Files listed as
// streamed exist on the server only (sounds fetched when played): look-ups find them, reads do not.
class WebFiles : public Files {
public:
    bool writeFileAtomic(const std::string& path, const std::string& data) override;
    bool createDirectory(const std::string& path) override;
    bool renameFile(const std::string& from, const std::string& to) override;
    bool removeFile(const std::string& path) override;
    bool fileExists(const std::string& path) override;
    std::optional<ImageSize> arrivingPicture(const std::string& path) override;

    // Reads a list of streamed files: a path relative to the resource root a line, or "WIDTH HEIGHT
    // PATH" for a picture that arrives later (a full path).
    void loadStreamedList(const std::string& listFile);

private:
    void changed(const std::string& path);

    std::set<std::string> _streamed;
    std::map<std::string, ImageSize> _arriving;
};

class WebGameServices : public LocalGameServices {
public:
    void showAllLeaderboards() override;
};

// The browser's preferred language, as normalizeLanguage.
std::string browserLanguage();

} // namespace eng
