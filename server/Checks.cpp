/*
 * Checks client credentials by length and alphabet, and hashes data through OpenSSL's EVP
 * interface. Both checks share one helper, which compares the length before it reads a character,
 * so empty, short or uppercase text is refused.
 */
#include "Checks.h"

#include <openssl/evp.h>

namespace server {
namespace {

bool isLowerHex(std::string_view text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace

bool isPlayerId(std::string_view text) {
    return isLowerHex(text, kPlayerIdLength);
}

bool isToken(std::string_view text) {
    return isLowerHex(text, kTokenLength);
}

std::string sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: the byte 0xAF becomes "af".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

} // namespace server
