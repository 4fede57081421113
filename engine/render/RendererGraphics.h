// The Graphics service on top of the GL renderer.
#pragma once

#include "engine/platform/Graphics.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <memory>

namespace eng {

class RendererGraphics : public Graphics {
public:
    explicit RendererGraphics(Renderer& renderer) : _renderer(renderer) {}
    std::optional<Image> renderNode(Node& node, float scale) override {
        return _renderer.renderNode(node, scale);
    }
    Capture captureNode(Node& node, float scale) override {
        auto drawn = _renderer.drawNode(node, scale);
        if (!drawn) return {};
        // The target goes with its last rows, or with the capture if they are never all read.
        struct Target {
            Renderer& renderer;
            Renderer::Offscreen offscreen;
            int given = 0;
            ~Target() {
                if (given < offscreen.height) renderer.freeOffscreen(offscreen);
            }
        };
        std::shared_ptr<Target> target(new Target{_renderer, *drawn});
        return {drawn->width, drawn->height, [target](int rows) -> std::optional<ReadBack> {
                    Target& t = *target;
                    const int n = std::min(rows, t.offscreen.height - t.given);
                    if (n < 1) return std::nullopt;
                    // GL counts rows from the bottom: the picture's top band is the highest.
                    Image band =
                        t.renderer.readOffscreenRows(t.offscreen, t.offscreen.height - t.given - n, n);
                    t.given += n;
                    if (t.given == t.offscreen.height) t.renderer.freeOffscreen(t.offscreen);
                    return ReadBack{std::move(band), true};
                }};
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
