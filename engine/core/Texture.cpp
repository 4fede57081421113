#include "engine/core/Texture.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/TextureAtlas.h"

#include <algorithm>

namespace eng {

std::function<void(uint32_t)> Texture::onRelease;

Texture::Texture(std::string key, Image image)
    : _key(std::move(key)), _image(std::move(image)), _width(_image.width), _height(_image.height) {}

Texture::Texture(std::string key, int width, int height)
    : _key(std::move(key)), _width(width), _height(height) {}

Texture::Texture(std::string key, ImageSize size, std::string encoded)
    : _key(std::move(key)), _encoded(std::move(encoded)), _width(size.width), _height(size.height) {}

std::shared_ptr<Texture> Texture::arriving(std::string key, ImageSize size) {
    auto tex = std::make_shared<Texture>(std::move(key), size, std::string());
    tex->_arriving = true;
    return tex;
}

void Texture::arrive(std::string encoded) {
    if (!_arriving) return;
    _arriving = false;
    _encoded = std::move(encoded);
    _fullUpload = true;
    ++_version;
}

const Image& Texture::image() {
    if (_encoded.empty()) return _image;
    auto img = decodeImage(_encoded, _key);
    _encoded.clear();
    _encoded.shrink_to_fit();
    if (img && img->width == _width && img->height == _height)
        _image = std::move(*img);
    else
        // Damaged past its header: drawn as nothing, the game goes on (decodeImage logged it).
        _image = Image::blank(_width, _height);
    return _image;
}

Texture::~Texture() {
    if (_page) _page->release(_slot);
    if (gpu.id && onRelease) onRelease(gpu.id);
}

void Texture::replace(Image image) {
    if (_page) {
        textureAtlas().repack(*this, std::move(image));
        return;
    }
    _encoded.clear();
    _image = std::move(image);
    _width = _image.width;
    _height = _image.height;
    _fullUpload = true;
    _pieces.clear();
    ++_version;
}

Rect Texture::pageMapping() const {
    const Rect &p = _pageUv, &t = _trimUv;
    float sx = p.size.width / t.size.width, sy = p.size.height / t.size.height;
    return {p.minX() - t.minX() * sx, p.minY() - t.minY() * sy, sx, sy};
}

void Texture::writeRegion(int x, int y, Image src) {
    int w = std::min(src.width, _width - x), h = std::min(src.height, _height - y);
    if (x < 0 || y < 0 || w <= 0 || h <= 0) return;
    ++_version;
    if (!_image.empty()) {
        // Still waiting for its first upload as a whole: write straight into it.
        _image.paste(x, y, src, w, h);
        return;
    }
    Piece piece{x, y, {}};
    if (w == src.width && h == src.height) {
        piece.pixels = std::move(src);
    } else {
        piece.pixels = Image::blank(w, h);
        piece.pixels.paste(0, 0, src, w, h);
    }
    // A piece hides the earlier pieces it covers (a label redrawn in its slot).
    std::erase_if(_pieces, [&](const Piece& p) {
        return p.x >= x && p.y >= y && p.x + p.pixels.width <= x + w && p.y + p.pixels.height <= y + h;
    });
    _pieces.push_back(std::move(piece));
    if (!_fullUpload) return;
    // Without a renderer to take them, pieces would pile up: a picture not yet created on the GPU
    // becomes one whole image again instead.
    size_t pending = 0;
    for (const Piece& p : _pieces)
        pending += static_cast<size_t>(p.pixels.width) * p.pixels.height;
    if (pending > static_cast<size_t>(_width) * _height / 4) {
        _image = Image::blank(_width, _height);
        for (const Piece& p : _pieces)
            _image.paste(p.x, p.y, p.pixels, p.pixels.width, p.pixels.height);
        _pieces.clear();
    }
}

void Texture::markUploaded() {
    gpu.version = _version;
    _fullUpload = false;
    _image = Image{};
    _pieces.clear();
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
    std::shared_ptr<Texture> tex;
    if (data) {
        auto size = probeImage(*data, path);
        if (!size) return nullptr;
        tex = std::make_shared<Texture>(path, *size, std::move(*data));
    } else if (auto size = files().arrivingPicture(path)) {
        tex = Texture::arriving(path, *size);
        _arriving.push_back(tex);
    } else {
        log(LogLevel::Warning, "Picture could not be read: %s", path.c_str());
        return nullptr;
    }
    tex->setPackOnUse(_packing && TextureAtlas::accepts(tex->pixelWidth(), tex->pixelHeight()));
    _byPath[path] = tex;
    return tex;
}

void TextureCache::skipArriving(const Texture& tex) {
    ++arrivingQuadsSkipped;
    arrivingPicturesSkipped.insert(tex.key());
}

bool TextureCache::takeArrivals() {
    bool any = false;
    std::erase_if(_arriving, [&](const std::weak_ptr<Texture>& weak) {
        auto tex = weak.lock();
        if (!tex || !tex->isArriving()) return true;
        if (files().arrivingPicture(tex->key())) return false;
        auto data = files().readFile(tex->key());
        if (!data) {
            log(LogLevel::Warning, "Picture could not be read: %s", tex->key().c_str());
            return true;
        }
        auto size = probeImage(*data, tex->key());
        if (size && size->width == tex->pixelWidth() && size->height == tex->pixelHeight())
            tex->arrive(std::move(*data));
        else if (size)
            log(LogLevel::Warning, "Picture arrived at another size than announced: %s", tex->key().c_str());
        any = true;
        return true;
    });
    return any;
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
