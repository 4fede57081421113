// Atlas pages: small pictures share a few large textures, so a frame binds few textures and batches
// into few draw calls. Pictures are placed as they load (skyline, lowest fit first) with a gutter of
// repeated edge pixels around each, so linear filtering at a picture's edge reads what clamping a
// picture of its own would. Transparent margins are cut off (a transparent pixel kept around what is
// left), and emitQuad cuts the quads to match, which also saves pixels shaded. Slots of pictures that die are
// reused; a page lives as long as a picture on it does. Depends on Texture and Image only.
#pragma once

#include "engine/core/Texture.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

class AtlasPage {
public:
    explicit AtlasPage(int size);
    AtlasPage(const AtlasPage&) = delete;
    AtlasPage& operator=(const AtlasPage&) = delete;

    Texture& texture() { return _texture; }
    int size() const { return _size; }
    // A free area of w × h pixels (gutter included), or an empty region.
    PixelRegion allocate(int w, int h);
    void release(const PixelRegion& slot);
    // Pixels in use by pictures, gutters included.
    size_t usedPixels() const { return _used; }

private:
    struct Span {
        int x, y, width;
    };
    Texture _texture;
    int _size;
    std::vector<Span> _skyline;
    std::vector<PixelRegion> _free;
    size_t _used = 0;
};

class TextureAtlas {
public:
    static constexpr int kPageSize = 2048;
    static constexpr int kGutter = 2;

    // True when a picture of this size is worth sharing a page (a quarter of a page at most).
    static bool accepts(int width, int height);
    // A texture drawing from a page, or null when the picture is too large for one.
    std::shared_ptr<Texture> pack(std::string key, const Image& image);
    // Moves a texture's own pixels into a page, `near` (a page) first; false when it is too large.
    // Before a new page opens, the texture cache lets go of pictures nothing shows.
    bool adopt(Texture& tex, Texture* near = nullptr);
    // New pixels for a packed texture: in its slot when they fit, else elsewhere; a picture grown too
    // large for a page becomes a texture of its own.
    void repack(Texture& tex, Image image);

    int pageCount() const;
    // Bytes of the live pages' pixels.
    size_t pageBytes() const;

private:
    bool place(Texture& tex, const Image& image, AtlasPage* near);
    static void store(Texture& tex, const Image& image);

    std::vector<std::weak_ptr<AtlasPage>> _pages;
};

TextureAtlas& textureAtlas();

} // namespace eng
