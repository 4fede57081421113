// A picture the renderer can draw. The engine core keeps the decoded pixels; the renderer uploads them
// on first use (and again when `version` changes) and keeps its own handle in `gpu`.
#pragma once

#include "engine/core/Image.h"
#include "engine/core/Math.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace eng {

class Texture {
public:
    Texture(std::string key, Image image);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& key() const { return _key; }
    int pixelWidth() const { return _width; }
    int pixelHeight() const { return _height; }
    // The CPU copy; kept so the picture can be drawn again after a lost context.
    const Image& image() const { return _image; }
    // Replaces the pixels (labels redraw their text this way).
    void replace(Image image);
    uint32_t version() const { return _version; }

    // Renderer-owned state: GL name and the version uploaded.
    struct Gpu {
        uint32_t id = 0;
        uint32_t version = 0;
    } gpu;
    // Called with gpu.id when a texture that was uploaded dies; set by the renderer.
    static std::function<void(uint32_t)> onRelease;

    // A shared 1×1 white texture for colour layers.
    static std::shared_ptr<Texture> white();

private:
    std::string _key;
    Image _image;
    int _width = 0, _height = 0;
    uint32_t _version = 1;
};

// Pictures loaded by resource name, shared by every sprite that shows them.
class TextureCache {
public:
    // Loads through the resource look-up; null (and a log line) when missing or unreadable.
    std::shared_ptr<Texture> load(const std::string& name);
    // Forgets the cached picture of a full path or resource name, so the next load reads the file again.
    void remove(const std::string& nameOrPath);
    void clear() { _byPath.clear(); }
    size_t size() const { return _byPath.size(); }

private:
    std::unordered_map<std::string, std::shared_ptr<Texture>> _byPath;
};

TextureCache& textureCache();

} // namespace eng
