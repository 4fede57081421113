// What the game asks of the device: its current language. Backends find it (preferred locales, LANG)
// and the command line may override it.
#pragma once

#include <string>

namespace eng {

class Device {
public:
    virtual ~Device() = default;
    // Two-letter language code, lower case: "en", "ko", ...
    virtual std::string language() const = 0;
    bool isKorean() const;
};

// A device whose language was decided once at start-up (and the one tests use).
class FixedDevice : public Device {
public:
    explicit FixedDevice(std::string language);
    std::string language() const override { return _language; }

private:
    std::string _language;
};

// "ko_KR.UTF-8", "ko-KR", "kr" → "ko"; "en_GB" → "en"; "", "C", "POSIX" → "en".
std::string normalizeLanguage(const std::string& locale);
// The language of the LANGUAGE / LC_ALL / LC_MESSAGES / LANG environment, as normalizeLanguage.
std::string languageFromEnvironment();

} // namespace eng
