#include "engine/core/Texture.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/TextureAtlas.h"

#include <algorithm>
#include <cstring>

namespace eng {

void PixelRegion::add(const PixelRegion& r) {
    if (r.empty()) return;
    if (empty()) {
        *this = r;
        return;
    }
    x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
}

std::function<void(uint32_t)> Texture::onRelease;

Texture::Texture(std::string key, Image image)
    : _key(std::move(key)), _image(std::move(image)), _width(_image.width), _height(_image.height) {}

Texture::~Texture() {
    if (_page) _page->release(_slot);
    if (gpu.id && onRelease) onRelease(gpu.id);
}

void Texture::replace(Image image) {
    if (_page) {
        textureAtlas().repack(*this, std::move(image));
        return;
    }
    _image = std::move(image);
    _width = _image.width;
    _height = _image.height;
    _fullUpload = true;
    _dirty = {};
    ++_version;
}

Rect Texture::pageMapping() const {
    const Rect &p = _pageUv, &t = _trimUv;
    float sx = p.size.width / t.size.width, sy = p.size.height / t.size.height;
    return {p.minX() - t.minX() * sx, p.minY() - t.minY() * sy, sx, sy};
}

void Texture::writeRegion(int x, int y, const Image& src) {
    int w = std::min(src.width, _image.width - x), h = std::min(src.height, _image.height - y);
    if (x < 0 || y < 0 || w <= 0 || h <= 0) return;
    for (int row = 0; row < h; ++row)
        std::memcpy(_image.at(x, y + row), src.at(0, row), static_cast<size_t>(w) * 4);
    _dirty.add({x, y, x + w, y + h});
    ++_version;
}

void Texture::markUploaded() {
    gpu.version = _version;
    _fullUpload = false;
    _dirty = {};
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
    bool pack = _packing && TextureAtlas::accepts(img->width, img->height);
    auto tex = std::make_shared<Texture>(path, std::move(*img));
    tex->setPackOnUse(pack);
    _byPath[path] = tex;
    return tex;
}

void TextureCache::remove(const std::string& nameOrPath) {
    if (_byPath.erase(nameOrPath)) return;
    std::string path = files().fullPathForFilename(nameOrPath);
    if (!path.empty()) _byPath.erase(path);
}

void TextureCache::purgeUnused() {
    std::erase_if(_byPath, [](const auto& entry) { return entry.second.use_count() == 1; });
}

TextureCache& textureCache() {
    static TextureCache cache;
    return cache;
}

} // namespace eng
