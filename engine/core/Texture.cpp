#include "engine/core/Texture.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace eng {

std::function<void(uint32_t)> Texture::onRelease;

Texture::Texture(std::string key, Image image)
    : _key(std::move(key)), _image(std::move(image)), _width(_image.width), _height(_image.height) {}

Texture::~Texture() {
    if (gpu.id && onRelease) onRelease(gpu.id);
}

void Texture::replace(Image image) {
    _image = std::move(image);
    _width = _image.width;
    _height = _image.height;
    ++_version;
}

std::shared_ptr<Texture> Texture::white() {
    static std::shared_ptr<Texture> tex = [] {
        Image img = Image::blank(4, 4);
        std::fill(img.pixels.begin(), img.pixels.end(), 255);
        return std::make_shared<Texture>("<white>", std::move(img));
    }();
    return tex;
}

std::shared_ptr<Texture> TextureCache::load(const std::string& name) {
    std::string path = files().fullPathForFilename(name);
    if (path.empty()) {
        log(LogLevel::Warning, "Picture not found: %s", name.c_str());
        return nullptr;
    }
    if (auto it = _byPath.find(path); it != _byPath.end()) return it->second;
    auto data = files().readFile(path);
    if (!data) {
        log(LogLevel::Warning, "Picture could not be read: %s", path.c_str());
        return nullptr;
    }
    auto img = decodeImage(*data, path);
    if (!img) return nullptr;
    auto tex = std::make_shared<Texture>(path, std::move(*img));
    _byPath[path] = tex;
    return tex;
}

void TextureCache::remove(const std::string& nameOrPath) {
    if (_byPath.erase(nameOrPath)) return;
    std::string path = files().fullPathForFilename(nameOrPath);
    if (!path.empty()) _byPath.erase(path);
}

TextureCache& textureCache() {
    static TextureCache cache;
    return cache;
}

} // namespace eng
