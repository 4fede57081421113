// The desktop host: links open in the system's opener (xdg-open, started without a shell), shared
// texts go to the clipboard and the log.
#pragma once

#include "engine/platform/Host.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace eng {

class SdlHost : public Host {
public:
    // `opener` is the program given the link as its one argument.
    explicit SdlHost(std::string opener = "xdg-open") : _opener(std::move(opener)) {}
    ~SdlHost() override;
    bool openUrl(const std::string& url) override;
    void shareText(const std::string& text) override;

private:
    void reap();
    std::string _opener;
    std::vector<pid_t> _children;
};

// The language of the user's first preferred locale (SDL), else of the environment.
std::string detectDeviceLanguage();

} // namespace eng
