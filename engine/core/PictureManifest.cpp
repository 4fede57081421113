/*
 * Turns the text of a manifest into a map from picture name to size and kept box. The text is
 * walked line by line: a line is split into words, and these pass the name, size and box checks
 * before the picture is stored. The first check that fails ends the parse with the cause in
 * `reason`, so a caller gets the whole manifest or nothing.
 */
#include "engine/core/PictureManifest.h"

#include "engine/core/Image.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace eng {

namespace {

// The words of a line, split at single spaces.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // `<=` also yields the empty word after a trailing space. Doubled spaces give empty words too,
    // which the word count or a later check refuses.
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool number(std::string_view word, int most, int& out) {
    // from_chars stops at the first character that is no digit: "12x" reads 12, but `end` is short
    // of the word's end, so it is refused.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size() && out >= 0 && out <= most;
}

// A relative path inside the set: no empty, "." or ".." parts, nothing but printable ASCII.
bool safeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    for (char c : name)
        if (c <= ' ' || c > '~' || c == '\\') return false;
    for (size_t start = 0; start <= name.size();) {
        size_t end = std::min(name.find('/', start), name.size());
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::optional<PictureManifest> parsePictureManifest(std::string_view text, std::string& reason) {
    if (text.size() > kMaxPictureManifestBytes) {
        reason = "larger than " + std::to_string(kMaxPictureManifestBytes) + " bytes";
        return std::nullopt;
    }
    PictureManifest out;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // A final newline leaves `start` at the text's size, so it adds no empty last line. A
        // carriage return stays in the line and fails the parse.
        start = end + 1;
        ++lineNumber;
        auto fail = [&](const char* what) {
            reason = "line " + std::to_string(lineNumber) + ": " + what;
            return std::nullopt;
        };
        if (lineNumber == 1) {
            if (line != "slidetown-atlas 1") return fail("not a picture manifest");
            continue;
        }
        std::vector<std::string_view> w = words(line);
        if (w.size() != 7) return fail("not a picture line");
        ManifestPicture p;
        TrimBox& b = p.box;
        if (!safeName(w[0])) return fail("not a picture name");
        if (!number(w[1], kMaxImageSide, p.width) || !number(w[2], kMaxImageSide, p.height) || p.width == 0 ||
            p.height == 0)
            return fail("not a picture size");
        // The box is bounded by the size just read, with X1 and Y1 exclusive: a picture 64 wide
        // allows X1 = 64, not 65.
        if (!number(w[3], p.width, b.x0) || !number(w[4], p.height, b.y0) || !number(w[5], p.width, b.x1) ||
            !number(w[6], p.height, b.y1) || b.x1 <= b.x0 || b.y1 <= b.y0)
            return fail("not a box inside the picture");
        if (!out.emplace(std::string(w[0]), p).second) return fail("a picture named twice");
    }
    // Only an empty text gets here without a line; the header alone gives an empty map.
    if (lineNumber == 0) {
        reason = "empty";
        return std::nullopt;
    }
    return out;
}

} // namespace eng
