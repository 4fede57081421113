// Every text the player reads, from the locale file of the device language.
#pragma once

#include <map>
#include <optional>
#include <string>

class StringManager {
public:
    static StringManager* getInstance();

    // Chooses "kr.xml" for a Korean device, else "en.xml", and loads it.
    void initManager();
    // The text for a key; the key itself when no table is loaded; "" (and a log line) when absent.
    std::string getString(const std::string& key);

private:
    std::optional<std::map<std::string, std::string>> _table;
};
