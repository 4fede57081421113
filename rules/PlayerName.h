// The rule for the names players show on the leaderboards, shared by the game (which checks a name
// before it keeps it) and the score server (which refuses any other).
#pragma once

#include <cstddef>
#include <string_view>

namespace rules {

constexpr size_t kMaxNameCharacters = 20;

// Valid UTF-8 of 1 to 20 characters, none of them a control, a line or paragraph separator or a
// bidirectional override (which would let a name reorder the page around it), with no space at
// either end.
bool isPlayerName(std::string_view text);

} // namespace rules
