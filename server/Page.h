// The leaderboard web page: the best games of each city kind, the asking player's row highlighted
// and, when it lies below the top, shown with its neighbours. No scripts; every name is escaped.
#pragma once

#include "Storage.h"

#include <string>
#include <string_view>
#include <vector>

namespace server {

struct PageSection {
    rules::CityKind city;
    std::vector<Standing> top;
    // The player's standing and its neighbours when the player is not in `top`.
    std::vector<Standing> around;
};

// Text made safe for HTML element content and quoted attribute values.
std::string escapeHtml(std::string_view text);
std::string renderPage(const std::vector<PageSection>& sections, const std::string& playerId);

} // namespace server
