#include "engine/platform/Graphics.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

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
    if (!picture) return nullptr;
    return [picture = std::make_shared<ReadBack>(std::move(*picture))]() -> std::optional<ReadBack> {
        return std::move(*picture);
    };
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
