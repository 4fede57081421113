// A picture the renderer can draw. The engine core holds the decoded pixels only until the renderer
// has them: it uploads on first use (and again when `version` changes, only the written pieces when
// it can), keeps its own handle in `gpu`, and the CPU copy is let go. A small picture may live in an
// atlas page (TextureAtlas.h): it then keeps no pixels of its own and draws from page() through
// pageUv(). Pictures loaded from files are decoded ahead of their first draw (PictureLoader.h).
#pragma once

#include "engine/core/Image.h"
#include "engine/core/Math.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

class AtlasPage;
struct PictureJob;

// A rectangle of pixels, x0/y0 inclusive, x1/y1 exclusive.
struct PixelRegion {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

class Texture : public std::enable_shared_from_this<Texture> {
public:
    Texture(std::string key, Image image);
    // A picture of width × height pixels whose content is written through writeRegion (atlas pages);
    // what is never written is never drawn.
    Texture(std::string key, int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& key() const { return _key; }
    // The picture's size, which sprites lay out by.
    int pixelWidth() const { return _width; }
    int pixelHeight() const { return _height; }
    // The size its pixels are kept at: smaller than the picture's when a frame draws it smaller
    // anyway (see TextureCache::load). The renderer makes textures of this size.
    int storedWidth() const { return _storedWidth; }
    int storedHeight() const { return _storedHeight; }

    // Pixels waiting for the renderer's full upload (decoded now if they still wait for the picture
    // loader); empty once it has them, and for a picture packed in an atlas page (the page holds the
    // pixels).
    const Image& image();
    // True until the picture's data has been decoded and taken in (see PictureLoader).
    bool isEncoded() const { return _job != nullptr; }
    // A picture whose file has not arrived yet (TextureCache::load): it has its size and draws
    // nothing until arrive().
    bool isArriving() const { return _arriving; }
    // Drawing it sends nothing to the GPU: decoded, taken in, and what it draws from (its own pixels,
    // its slot in its page, or a page's white patch) uploaded there.
    bool isOnGpu() const;
    // The file's data is here: it goes to the picture loader, and the picture draws from then on.
    void arrive(std::string encoded);
    // Replaces the pixels (labels redraw their text this way).
    void replace(Image image);
    uint32_t version() const { return _version; }
    // Every pixel is opaque (a picture decoded from a file without alpha): drawn without blending.
    bool isOpaque() const { return _opaque; }

    // --- atlas ---
    bool isPacked() const { return _page != nullptr; }
    // Moves the picture into an atlas page the first time it is drawn, or once it is decoded.
    void setPackOnUse(bool on) { _packOnUse = on; }
    bool packOnUse() const { return _packOnUse; }
    // The pages the picture goes into: pictures of one group share pages (empty: no group).
    void setAtlasGroup(std::string group) { _group = std::move(group); }
    const std::string& atlasGroup() const { return _group; }
    // The texture that holds the pixels: the atlas page, or this one.
    Texture* page() { return _pageTexture ? _pageTexture : this; }
    // Where the picture sits inside page(), normalised, from the top-left.
    Rect pageUv() const;
    // The part of the picture the texture holds (a page leaves out its transparent margins,
    // keepRows the rows never shown), normalised in the picture's own coordinates; quads outside it
    // draw nothing and are cut away.
    const Rect& trimUv() const { return _trimUv; }
    bool isTrimmed() const { return !(_trimUv == Rect{0, 0, 1, 1}); }
    // Only the rows between `top` and `bottom` (normalised, from the top) are ever shown: a picture of
    // its own is then made on the GPU of those rows alone, with two more either side so that filtering
    // at the edge of what shows blends the same rows as before. Before its first upload only.
    void keepRows(float top, float bottom);
    // The stored rows the GPU's texture is made of: firstRow() and rowCount() from there.
    int firstRow() const { return _firstRow; }
    int rowCount() const { return _rowCount > 0 ? _rowCount : _storedHeight; }
    // Maps the picture's own normalised coordinates into page() coordinates (a scale and an offset).
    Rect pageMapping() const;
    // A patch of white pixels inside this texture (atlas pages have one, so colour layers can batch
    // with the pictures around them); zero size when there is none.
    Rect whiteUv() const;

    // --- upload bookkeeping (for the renderer) ---
    // Pixels written at (x, y), kept until the renderer has sent them.
    struct Piece {
        int x = 0, y = 0;
        Image pixels;
        int rowsSent = 0; // the top rows the GPU has already: a large piece goes up over a few frames
    };
    // Writes src at (x, y), cut to the picture.
    void writeRegion(int x, int y, Image src);
    // True when the next upload must create the whole picture: from image(), or with no content when
    // image() is empty; pieces() are then drawn over it in order.
    bool needsFullUpload() const { return _fullUpload; }
    // The GPU has no texture of the stored size yet: one must be made (or a grown page's made again).
    bool needsStorage() const { return gpu.id == 0 || gpu.width != _storedWidth || gpu.height != rowCount(); }
    const std::vector<Piece>& pieces() const { return _pieces; }
    // The renderer has the whole picture, if it needed it, and the first `pieces` pieces (it may send
    // a few a frame ahead of need): what it has is let go, and once no piece is left the texture counts
    // as uploaded. The whole picture's pixels are handed back, for the caller to free when it suits.
    Image markUploaded(size_t pieces = static_cast<size_t>(-1), int rowsOfNext = 0);
    // A larger size for an atlas page, its content kept at the top-left: the renderer copies what it
    // has into a texture of the new size.
    void resizeKeepingPixels(int width, int height);
    // Regions of another texture (a page being compacted) to copy in on the GPU, at the next upload
    // after the texture is made and before its pieces; the source lives until then.
    struct Copy {
        PixelRegion from;
        int x = 0, y = 0;
    };
    const std::vector<Copy>& copies() const { return _copies; }
    Texture* copySource() const;
    void copiesDone();

    // Renderer-owned state: GL name, the version uploaded and the size it was made at.
    struct Gpu {
        uint32_t id = 0;
        uint32_t version = 0;
        int width = 0, height = 0;
    } gpu;
    // Called with gpu.id when a texture that was uploaded dies; set by the renderer.
    static std::function<void(uint32_t)> onRelease;

    // A shared 1×1 white texture for colour layers.
    static std::shared_ptr<Texture> white();

private:
    friend class AtlasPage;
    friend class TextureAtlas;
    friend class PictureLoader;
    // A picture of that size, kept at `stored`, whose PNG or JPEG data the picture loader decodes
    // (TextureCache::load).
    Texture(std::string key, ImageSize size, ImageSize stored);

    std::string _key;
    std::shared_ptr<PictureJob> _job;
    Image _image;
    int _width = 0, _height = 0;
    int _storedWidth = 0, _storedHeight = 0;
    uint32_t _version = 1;
    bool _fullUpload = true;
    bool _packOnUse = false;
    std::string _group;
    bool _arriving = false;
    bool _opaque = false;
    std::vector<Piece> _pieces;

    std::shared_ptr<AtlasPage> _page;
    Texture* _pageTexture = nullptr;
    PixelRegion _slot; // the page area held, gutter included
    PixelRegion _box;  // the part of the picture kept there
    Rect _trimUv{0, 0, 1, 1};
    int _firstRow = 0, _rowCount = 0; // 0: every stored row
    PixelRegion _white;               // pages: the white patch
    std::shared_ptr<AtlasPage> _copySource;
    std::vector<Copy> _copies;
};

// Pictures loaded by resource name, shared by every sprite that shows them. Pictures small enough
// go into atlas pages, by the group their name gives them, once they are decoded.
class TextureCache {
public:
    // Loads through the resource look-up; null (and a log line) when missing or unreadable. The pixels
    // are decoded on the picture loader's worker right away (a picture the manifest of planPages lists
    // has its size from it, and its file is read there too; damaged, it is drawn as nothing), and the picture
    // goes into its atlas page between frames, before it is first drawn. A picture the files announce as on
    // its way (Files::arrivingPicture) has its size at once and its pixels once takeArrivals() hands them
    // over. Where the frame has fewer pixels per design unit than the resource set, the pixels are kept at
    // the frame's density: nothing drawn loses detail, and they take that much less memory.
    std::shared_ptr<Texture> load(const std::string& name);
    // Forgets the cached picture of a full path or resource name, so the next load reads the file again.
    void remove(const std::string& nameOrPath);
    void clear() { _byPath.clear(); }
    size_t size() const { return _byPath.size(); }
    // Packing into atlas pages (on by default).
    void setPacking(bool on) { _packing = on; }
    // Pictures whose resource name starts with a prefix share the pages of its group; the longest
    // prefix wins, and a name matching none goes next to what is drawn before it.
    void setAtlasGroups(std::vector<std::pair<std::string, std::string>> prefixAndGroup);
    std::string atlasGroupOf(const std::string& name) const;
    // What a group's page may hold at once, as alternatives: its page is sized for the alternative of the
    // largest area. A group without one holds all its pictures at once.
    struct PageAlternative {
        // The manifest's pictures whose names start with one of these.
        std::vector<std::string> prefixes;
        // Pictures no manifest lists that show with them (kept in the data folder), in design units at
        // the frame's scale: they count toward the page's size, and no place is kept for them.
        std::vector<Size> room = {};
    };
    using PagePlans = std::map<std::string, std::vector<PageAlternative>>;
    // Reads the resource set's picture manifest (`manifest`, found through the search paths; see
    // PictureManifest.h) and plans every group's first page at the size its pictures, kept at the
    // frame's density, need packed: taking them in then neither grows nor compacts it. A missing or
    // unusable manifest is one log line, and pages grow as their groups need room. Call once the search
    // paths, the groups and the frame's scale are set.
    // Labels are text drawn into pictures at run time, which no manifest lists, and go into the page
    // drawn before them: the design sizes of the labels a group's screens show at once, planned into
    // its page as places that any label they hold may take.
    using LabelRoom = std::map<std::string, std::vector<Size>>;
    void planPages(const std::string& manifest, const PagePlans& plans = {}, const LabelRoom& labels = {});
    // The key of every label's texture.
    static constexpr const char* kLabelKey = "<label>";
    // Hands the pictures loaded while still on their way the data that has arrived since; true when
    // one did. Cheap when nothing is waiting.
    bool takeArrivals();
    // Quads of pictures still on their way are left out of draw lists: how many so far, and of which
    // pictures (tests).
    static void skipArriving(const Texture& tex);
    inline static uint64_t arrivingQuadsSkipped = 0;
    inline static std::set<std::string> arrivingPicturesSkipped;
    // Forgets the pictures nothing but the cache holds, so their atlas space can be reused.
    void purgeUnused();
    // Once a frame: a picture that nothing but the cache has held for kIdleFrames frames is let go,
    // so its place in an atlas page can be reused. A picture shown again soon stays decoded.
    void releaseIdle();
    static constexpr int kIdleFrames = 600;
    // Above this share of a picture's pixels (in each direction) it is kept as it is: downscaling costs
    // the decoder more time than so small a saving is worth.
    static constexpr float kFullDetail = 0.8f;

private:
    struct Entry {
        std::shared_ptr<Texture> texture;
        int idleFrames = 0;
    };
    std::unordered_map<std::string, Entry> _byPath;
    // The manifest's sizes by full path: those pictures' files are read off the frame thread.
    std::unordered_map<std::string, ImageSize> _listed;
    std::vector<std::weak_ptr<Texture>> _arriving;
    std::vector<std::pair<std::string, std::string>> _groups;
    bool _packing = true;
};

TextureCache& textureCache();

} // namespace eng
