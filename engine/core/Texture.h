// A picture the renderer can draw. The engine core holds the decoded pixels only until the renderer
// has them: it uploads on first use (and again when `version` changes, only the written pieces when
// it can), keeps its own handle in `gpu`, and the CPU copy is let go. A small picture may live in an
// atlas page (TextureAtlas.h): it then keeps no pixels of its own and draws from page() through
// pageUv().
#pragma once

#include "engine/core/Image.h"
#include "engine/core/Math.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class AtlasPage;

// A rectangle of pixels, x0/y0 inclusive, x1/y1 exclusive.
struct PixelRegion {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

class Texture {
public:
    Texture(std::string key, Image image);
    // A picture of width × height transparent pixels, filled through writeRegion (atlas pages).
    Texture(std::string key, int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& key() const { return _key; }
    int pixelWidth() const { return _width; }
    int pixelHeight() const { return _height; }
    // A picture of that size whose PNG or JPEG data is decoded only when its pixels are first needed.
    Texture(std::string key, ImageSize size, std::string encoded);

    // Pixels waiting for the renderer's full upload (decoded now if they are still encoded); empty once
    // it has them, and for a picture packed in an atlas page (the page holds the pixels).
    const Image& image();
    // True until the picture's data has been decoded.
    bool isEncoded() const { return !_encoded.empty(); }
    // A picture whose file has not arrived yet: it has its size and draws nothing until arrive().
    static std::shared_ptr<Texture> arriving(std::string key, ImageSize size);
    bool isArriving() const { return _arriving; }
    // The file's data is here: the picture draws from the next frame on.
    void arrive(std::string encoded);
    // Replaces the pixels (labels redraw their text this way).
    void replace(Image image);
    uint32_t version() const { return _version; }

    // --- atlas ---
    bool isPacked() const { return _page != nullptr; }
    // Moves the picture into an atlas page the first time it is drawn (next to what was drawn just
    // before it, when there is room).
    void setPackOnUse(bool on) { _packOnUse = on; }
    bool packOnUse() const { return _packOnUse; }
    // The texture that holds the pixels: the atlas page, or this one.
    Texture* page() { return _pageTexture ? _pageTexture : this; }
    // Where the picture sits inside page(), normalised, from the top-left.
    const Rect& pageUv() const { return _pageUv; }
    // The part of the picture the page holds (its transparent margins are left out), normalised in
    // the picture's own coordinates; quads outside it draw nothing and may be cut away.
    const Rect& trimUv() const { return _trimUv; }
    // Maps the picture's own normalised coordinates into page() coordinates (a scale and an offset).
    Rect pageMapping() const;
    // A patch of white pixels inside this texture (atlas pages have one, so colour layers can batch
    // with the pictures around them); zero size when there is none.
    const Rect& whiteUv() const { return _whiteUv; }

    // --- upload bookkeeping (for the renderer) ---
    // Pixels written at (x, y), kept until the renderer has sent them.
    struct Piece {
        int x = 0, y = 0;
        Image pixels;
    };
    // Writes src at (x, y), cut to the picture.
    void writeRegion(int x, int y, Image src);
    // True when the next upload must create the whole picture: from image(), or transparent when
    // image() is empty; pieces() are then drawn over it in order.
    bool needsFullUpload() const { return _fullUpload; }
    const std::vector<Piece>& pieces() const { return _pieces; }
    // The renderer has the current pixels: the CPU copy and the pieces are let go.
    void markUploaded();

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
    friend class AtlasPage;
    friend class TextureAtlas;

    std::string _key;
    std::string _encoded;
    Image _image;
    int _width = 0, _height = 0;
    uint32_t _version = 1;
    bool _fullUpload = true;
    bool _packOnUse = false;
    bool _arriving = false;
    std::vector<Piece> _pieces;

    std::shared_ptr<AtlasPage> _page;
    Texture* _pageTexture = nullptr;
    PixelRegion _slot; // the page area held, gutter included
    Rect _pageUv{0, 0, 1, 1};
    Rect _trimUv{0, 0, 1, 1};
    Rect _whiteUv{0, 0, 0, 0};
};

// Pictures loaded by resource name, shared by every sprite that shows them. Pictures small enough
// go into atlas pages when they are first drawn.
class TextureCache {
public:
    // Loads through the resource look-up; null (and a log line) when missing or unreadable. The pixels
    // are decoded when first drawn: a picture never shown costs its file's bytes only.
    std::shared_ptr<Texture> load(const std::string& name);
    // Forgets the cached picture of a full path or resource name, so the next load reads the file again.
    void remove(const std::string& nameOrPath);
    void clear() { _byPath.clear(); }
    size_t size() const { return _byPath.size(); }
    // Packing into atlas pages (on by default).
    void setPacking(bool on) { _packing = on; }
    // Forgets the pictures nothing but the cache holds, so their atlas space can be reused.
    void purgeUnused();
    // Hands the pictures loaded while still on their way the data that has arrived since; true when
    // one did. Cheap when nothing is waiting.
    bool takeArrivals();
    // Quads of pictures still on their way are left out of draw lists: how many so far, and of which
    // pictures (tests).
    static void skipArriving(const Texture& tex);
    inline static uint64_t arrivingQuadsSkipped = 0;
    inline static std::set<std::string> arrivingPicturesSkipped;

private:
    std::unordered_map<std::string, std::shared_ptr<Texture>> _byPath;
    std::vector<std::weak_ptr<Texture>> _arriving;
    bool _packing = true;
};

TextureCache& textureCache();

} // namespace eng
