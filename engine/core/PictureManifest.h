// The resource set's picture manifest ("atlas.txt", written by the picture generator beside the
// pictures): each picture's size and the part of it an atlas page keeps, known before anything is
// decoded, so that pages can be opened at the size their groups need. A line per picture:
//     NAME WIDTH HEIGHT X0 Y0 X1 Y1
// after the first line "slidetown-atlas 1"; NAME is the path inside the set.
#pragma once

#include "engine/core/PictureTrim.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace eng {

struct ManifestPicture {
    int width = 0, height = 0;
    TrimBox box;
};

using PictureManifest = std::unordered_map<std::string, ManifestPicture>;

// The manifest's pictures by name; nothing (and why in `reason`) when any line is not as written.
std::optional<PictureManifest> parsePictureManifest(std::string_view text, std::string& reason);

// Files larger than this are not a manifest of ours.
constexpr size_t kMaxPictureManifestBytes = 1u << 20;

} // namespace eng
