/*
 * Builds the other ways of getting a node's picture on top of renderNode, and writes pictures as
 * PNG files. A backend has to supply only renderNode; captureNode goes through the virtual
 * readBackNode, so a backend that overrides that one gets its raw rows handed out in bands too.
 * savePng encodes and leaves texts, writing and error logging to writePng.
 */
#include "engine/platform/Graphics.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <memory>

namespace eng {

bool Graphics::saveNodeAsPng(Node& node, const std::string& path, float scale) {
    auto img = renderNode(node, scale);
    return img && savePng(*img, path);
}

std::optional<Graphics::ReadBack> Graphics::readBackNode(Node& node, float scale) {
    auto img = renderNode(node, scale);
    if (!img) return std::nullopt;
    return ReadBack{std::move(*img)};
}

Graphics::Capture Graphics::captureNode(Node& node, float scale) {
    auto picture = readBackNode(node, scale);
    if (!picture || picture->image.empty()) return {};
    const int w = picture->image.width, h = picture->image.height;
    // Shared because std::function needs a callable that can be copied. Copies of it use the same
    // picture, but each counts its own rows given.
    auto whole = std::make_shared<ReadBack>(std::move(*picture));
    return {w, h, [whole, given = 0](int rows) mutable -> std::optional<ReadBack> {
                const Image& img = whole->image;
                // The last band may be shorter: 10 rows read 4 at a time give 4, 4 and 2, starting
                // at rows 6, 2 and 0 of a raw picture.
                const int n = std::min(rows, img.height - given);
                if (n < 1) return std::nullopt;
                // Raw rows are bottom up: the picture's top band is at the end.
                const int from = whole->raw ? img.height - given - n : given;
                const size_t stride = static_cast<size_t>(img.width) * 4;
                Image band = Image::blank(img.width, n);
                std::copy_n(img.pixels.begin() + static_cast<std::ptrdiff_t>(from * stride), n * stride,
                            band.pixels.begin());
                given += n;
                return ReadBack{std::move(band), whole->raw};
            }};
}

std::optional<Image> NullGraphics::renderNode(Node&, float) {
    log(LogLevel::Warning, "Cannot render a node to a picture without a GL context");
    return std::nullopt;
}

bool savePng(const Image& image, const std::string& path, const PngTexts& texts) {
    return writePng(encodePng(image), path, texts);
}

bool writePng(std::string png, const std::string& path, const PngTexts& texts) {
    for (const auto& [keyword, text] : texts)
        png = addPngText(png, keyword, text);
    if (png.empty()) {
        log(LogLevel::Error, "Could not encode PNG %s", path.c_str());
        return false;
    }
    if (!files().writeFileAtomic(path, png)) {
        log(LogLevel::Error, "Could not write %s", path.c_str());
        return false;
    }
    return true;
}

} // namespace eng
