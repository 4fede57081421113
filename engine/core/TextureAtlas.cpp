#include "engine/core/TextureAtlas.h"

#include <algorithm>
#include <climits>

namespace eng {

namespace {

constexpr int kWhiteSide = 4;

// The region r of a picture with `g` pixels of its edge repeated on every side.
Image withGutter(const Image& src, const PixelRegion& r, int g) {
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    Image out = Image::blank(w + 2 * g, h + 2 * g);
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* s = src.at(r.x0, r.y0 + std::clamp(y - g, 0, h - 1));
        uint8_t* d = out.at(0, y);
        std::copy_n(s, rowBytes, d + g * 4);
        for (int x = 0; x < g; ++x) {
            std::copy_n(s, 4, d + x * 4);
            std::copy_n(s + rowBytes - 4, 4, d + (g + w + x) * 4);
        }
    }
    return out;
}

// The smallest rectangle holding every pixel that is not fully transparent, one pixel wider on each
// side where the picture allows; the whole picture when nothing is visible. Only the transparent
// margins are scanned, from the outside in.
PixelRegion visibleBox(const Image& img) {
    auto alpha = [&](int x, int y) { return img.at(x, y)[3]; };
    auto rowVisible = [&](int y) {
        for (int x = 0; x < img.width; ++x)
            if (alpha(x, y)) return true;
        return false;
    };
    int y0 = 0, y1 = img.height;
    while (y0 < y1 && !rowVisible(y0))
        ++y0;
    if (y0 == y1) return {0, 0, img.width, img.height};
    while (!rowVisible(y1 - 1))
        --y1;
    int x0 = img.width, x1 = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < x0; ++x)
            if (alpha(x, y)) {
                x0 = x;
                break;
            }
        for (int x = img.width - 1; x >= x1; --x)
            if (alpha(x, y)) {
                x1 = x + 1;
                break;
            }
    }
    return {std::max(0, x0 - 1), std::max(0, y0 - 1), std::min(img.width, x1 + 1),
            std::min(img.height, y1 + 1)};
}

} // namespace

AtlasPage::AtlasPage(int size) : _texture("<atlas>", size, size), _size(size), _skyline{{0, 0, size}} {}

PixelRegion AtlasPage::allocate(int w, int h) {
    if (w <= 0 || h <= 0 || w > _size || h > _size) return {};
    // A freed slot that is not much larger first: labels come and go at similar sizes.
    size_t bestFree = _free.size();
    long bestArea = LONG_MAX;
    for (size_t i = 0; i < _free.size(); ++i) {
        const PixelRegion& f = _free[i];
        int fw = f.x1 - f.x0, fh = f.y1 - f.y0;
        long area = static_cast<long>(fw) * fh;
        if (fw >= w && fh >= h && area <= 2L * w * h && area < bestArea) bestFree = i, bestArea = area;
    }
    if (bestFree < _free.size()) {
        PixelRegion r = _free[bestFree];
        _free.erase(_free.begin() + static_cast<long>(bestFree));
        _used += static_cast<size_t>(r.x1 - r.x0) * (r.y1 - r.y0);
        return r;
    }
    // Skyline: the position whose top ends lowest, then the narrowest span.
    int bestY = INT_MAX, bestWidth = INT_MAX;
    size_t best = _skyline.size();
    for (size_t i = 0; i < _skyline.size(); ++i) {
        int x = _skyline[i].x;
        if (x + w > _size) break;
        int y = 0, covered = 0;
        for (size_t j = i; covered < w && j < _skyline.size(); ++j) {
            y = std::max(y, _skyline[j].y);
            covered += _skyline[j].width;
        }
        if (y + h > _size) continue;
        if (y + h < bestY || (y + h == bestY && _skyline[i].width < bestWidth))
            bestY = y + h, bestWidth = _skyline[i].width, best = i;
    }
    if (best == _skyline.size()) return {};
    int x = _skyline[best].x, top = bestY;
    // The new span covers [x, x + w); spans under it shrink or go.
    std::vector<Span> next;
    next.reserve(_skyline.size() + 2);
    for (size_t i = 0; i < best; ++i)
        next.push_back(_skyline[i]);
    next.push_back({x, top, w});
    for (size_t i = best; i < _skyline.size(); ++i) {
        Span s = _skyline[i];
        int end = s.x + s.width;
        if (end <= x + w) continue;
        if (s.x < x + w) s.width = end - (x + w), s.x = x + w;
        next.push_back(s);
    }
    // Neighbours at the same height merge.
    _skyline.clear();
    for (const Span& s : next) {
        if (!_skyline.empty() && _skyline.back().y == s.y)
            _skyline.back().width += s.width;
        else
            _skyline.push_back(s);
    }
    _used += static_cast<size_t>(w) * h;
    return {x, top - h, x + w, top};
}

void AtlasPage::release(const PixelRegion& slot) {
    if (slot.empty()) return;
    _used -= static_cast<size_t>(slot.x1 - slot.x0) * (slot.y1 - slot.y0);
    _free.push_back(slot);
}

bool TextureAtlas::accepts(int width, int height) {
    int w = width + 2 * kGutter, h = height + 2 * kGutter;
    return width > 0 && height > 0 && w <= kPageSize && h <= kPageSize &&
           static_cast<long>(w) * h <= static_cast<long>(kPageSize) * kPageSize / 4;
}

std::shared_ptr<Texture> TextureAtlas::pack(std::string key, const Image& image) {
    if (!accepts(image.width, image.height)) return nullptr;
    auto tex = std::make_shared<Texture>(std::move(key), Image{});
    if (!place(*tex, image, nullptr)) return nullptr;
    return tex;
}

bool TextureAtlas::adopt(Texture& tex, Texture* near) {
    tex._packOnUse = false;
    if (tex._page || !accepts(tex._width, tex._height)) return false;
    const Image& pixels = tex.image();
    if (pixels.empty()) return false;
    AtlasPage* nearPage = nullptr;
    for (auto& weak : _pages)
        if (auto p = weak.lock(); p && near == &p->texture()) nearPage = p.get();
    if (!place(tex, pixels, nearPage)) return false;
    tex._image = Image{};
    if (tex.gpu.id && Texture::onRelease) Texture::onRelease(tex.gpu.id);
    tex.gpu = {};
    return true;
}

void TextureAtlas::repack(Texture& tex, Image image) {
    if (!tex._page) return;
    PixelRegion box = visibleBox(image);
    int w = box.x1 - box.x0 + 2 * kGutter, h = box.y1 - box.y0 + 2 * kGutter;
    const PixelRegion& s = tex._slot;
    if (w <= s.x1 - s.x0 && h <= s.y1 - s.y0) {
        store(tex, image);
        return;
    }
    std::shared_ptr<AtlasPage> old = std::move(tex._page);
    old->release(tex._slot);
    tex._slot = {};
    tex._pageTexture = nullptr;
    if (accepts(image.width, image.height) && place(tex, image, old.get())) return;
    // Too large to share a page any more.
    tex._width = image.width;
    tex._height = image.height;
    tex._image = std::move(image);
    tex._pageUv = {0, 0, 1, 1};
    tex._trimUv = {0, 0, 1, 1};
    tex._fullUpload = true;
    ++tex._version;
}

bool TextureAtlas::place(Texture& tex, const Image& image, AtlasPage* near) {
    PixelRegion box = visibleBox(image);
    int w = box.x1 - box.x0 + 2 * kGutter, h = box.y1 - box.y0 + 2 * kGutter;
    std::shared_ptr<AtlasPage> page;
    PixelRegion slot;
    auto tryPages = [&] {
        std::erase_if(_pages, [](const std::weak_ptr<AtlasPage>& p) { return p.expired(); });
        std::vector<std::shared_ptr<AtlasPage>> order;
        for (auto& weak : _pages)
            if (auto p = weak.lock())
                order.insert(p.get() == near ? order.begin() : order.end(), std::move(p));
        for (auto& p : order) {
            slot = p->allocate(w, h);
            if (!slot.empty()) {
                page = p;
                return;
            }
        }
    };
    tryPages();
    if (!page) {
        // Pictures only the cache still holds give their space back first.
        textureCache().purgeUnused();
        tryPages();
    }
    if (!page) {
        page = std::make_shared<AtlasPage>(kPageSize);
        // Every page keeps a white patch for colour layers.
        int ws = kWhiteSide + 2 * kGutter;
        PixelRegion white = page->allocate(ws, ws);
        Image img = Image::blank(ws, ws);
        std::fill(img.pixels.begin(), img.pixels.end(), 255);
        page->texture().writeRegion(white.x0, white.y0, std::move(img));
        float n = static_cast<float>(kPageSize);
        // The middle of the patch, so filtering never reaches its edge.
        page->texture()._whiteUv = {(white.x0 + kGutter + 1) / n, (white.y0 + kGutter + 1) / n,
                                    (kWhiteSide - 2) / n, (kWhiteSide - 2) / n};
        slot = page->allocate(w, h);
        if (slot.empty()) return false;
        _pages.push_back(page);
    }
    tex._page = page;
    tex._pageTexture = &page->texture();
    tex._slot = slot;
    store(tex, image);
    return true;
}

void TextureAtlas::store(Texture& tex, const Image& image) {
    PixelRegion box = visibleBox(image);
    Texture& pageTex = tex._page->texture();
    pageTex.writeRegion(tex._slot.x0, tex._slot.y0, withGutter(image, box, kGutter));
    float n = static_cast<float>(tex._page->size());
    float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    tex._width = image.width;
    tex._height = image.height;
    float kw = static_cast<float>(box.x1 - box.x0), kh = static_cast<float>(box.y1 - box.y0);
    tex._pageUv = {(tex._slot.x0 + kGutter) / n, (tex._slot.y0 + kGutter) / n, kw / n, kh / n};
    tex._trimUv = {box.x0 / w, box.y0 / h, kw / w, kh / h};
    ++tex._version;
}

int TextureAtlas::pageCount() const {
    int n = 0;
    for (auto& p : _pages)
        n += !p.expired();
    return n;
}

size_t TextureAtlas::pageBytes() const {
    size_t bytes = 0;
    for (auto& weak : _pages)
        if (auto p = weak.lock()) bytes += static_cast<size_t>(p->size()) * p->size() * 4;
    return bytes;
}

TextureAtlas& textureAtlas() {
    static TextureAtlas atlas;
    return atlas;
}

} // namespace eng
