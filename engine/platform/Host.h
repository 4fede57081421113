// What the game asks of the host application: open a link, share a text.
#pragma once

#include <string>
#include <vector>

namespace eng {

class Host {
public:
    virtual ~Host() = default;
    // Opens the link with the system's opener; false when it could not be started.
    virtual bool openUrl(const std::string& url) = 0;
    // Hands a text to the system's share facility (the desktop puts it on the clipboard).
    virtual void shareText(const std::string& text) = 0;
};

// Headless runs and tests: logs and remembers each request, opens nothing.
class RecordingHost : public Host {
public:
    bool openUrl(const std::string& url) override;
    void shareText(const std::string& text) override;

    const std::vector<std::string>& openedUrls() const { return _urls; }
    const std::vector<std::string>& sharedTexts() const { return _shared; }

private:
    std::vector<std::string> _urls;
    std::vector<std::string> _shared;
};

// Only web and mail links are handed to an opener; anything else (a file, an option) is refused.
bool isOpenableUrl(const std::string& url);

} // namespace eng
