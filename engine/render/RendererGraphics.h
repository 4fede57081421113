// The Graphics service on top of the GL renderer.
#pragma once

#include "engine/platform/Graphics.h"
#include "engine/render/Renderer.h"

namespace eng {

class RendererGraphics : public Graphics {
public:
    explicit RendererGraphics(Renderer& renderer) : _renderer(renderer) {}
    std::optional<Image> renderNode(Node& node, float scale) override {
        return _renderer.renderNode(node, scale);
    }
    Capture captureNode(Node& node, float scale) override {
        auto target = _renderer.drawNode(node, scale);
        if (!target) return nullptr;
        return [this, target = *target]() -> std::optional<ReadBack> {
            return ReadBack{_renderer.readOffscreen(target, true), true};
        };
    }
    std::optional<ReadBack> readBackNode(Node& node, float scale) override {
        auto img = _renderer.renderNode(node, scale, true);
        if (!img) return std::nullopt;
        return ReadBack{std::move(*img), true};
    }

private:
    Renderer& _renderer;
};

} // namespace eng
