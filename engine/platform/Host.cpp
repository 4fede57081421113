/*
 * Logs and stores links and shared texts instead of acting on them, after checking each link with
 * isOpenableUrl.
 */
#include "engine/platform/Host.h"

#include "engine/core/Log.h"

namespace eng {

bool RecordingHost::openUrl(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log(LogLevel::Warning, "Refusing to open link: %s", url.c_str());
        return false;
    }
    log(LogLevel::Info, "Open link: %s", url.c_str());
    _urls.push_back(url);
    return true;
}

void RecordingHost::shareText(const std::string& text) {
    log(LogLevel::Info, "Share: %s", text.c_str());
    _shared.push_back(text);
}

bool isOpenableUrl(const std::string& url) {
    for (const char* scheme : {"https://", "http://", "mailto:"})
        if (url.rfind(scheme, 0) == 0 && url.size() > std::char_traits<char>::length(scheme)) {
            // Control characters are refused anywhere in the link. The cast keeps bytes from 0x80
            // up, as in UTF-8, from counting as negative and being refused.
            for (char c : url)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
            return true;
        }
    return false;
}

} // namespace eng
