#include "engine/platform/Device.h"

#include <cctype>
#include <cstdlib>

namespace eng {

bool Device::isKorean() const {
    return language() == "ko";
}

FixedDevice::FixedDevice(std::string language) : _language(normalizeLanguage(language)) {}

std::string normalizeLanguage(const std::string& locale) {
    std::string lang;
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@' || c == ':') break;
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lang.empty() || lang == "c" || lang == "posix") return "en";
    // Some systems name Korean by its country code.
    if (lang == "kr" || lang == "kor") return "ko";
    return lang;
}

std::string languageFromEnvironment() {
    // LANGUAGE is a priority list ("ko:en"); its first entry wins, as in gettext.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return normalizeLanguage(v);
    }
    return "en";
}

} // namespace eng
