// What the server accepts from a client before it looks any further: player ids and tokens (names:
// rules/PlayerName.h), and the one-way hash it keeps of a token.
#pragma once

#include <string>
#include <string_view>

namespace server {

constexpr size_t kPlayerIdLength = 32; // 128 random bits in lowercase hex
constexpr size_t kTokenLength = 64;    // 256 random bits in lowercase hex

bool isPlayerId(std::string_view text);
bool isToken(std::string_view text);
// Lowercase hex SHA-256.
std::string sha256Hex(std::string_view data);

} // namespace server
