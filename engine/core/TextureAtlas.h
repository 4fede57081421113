// Atlas pages: small pictures share a few large textures, so a frame binds few textures and batches
// into few draw calls. Pictures drawn together share pages: each picture may name a group (the game
// gives every screen's pictures one), a group has pages of its own, and a picture without one goes
// next to what was drawn before it. A page starts small and grows, up to the largest texture the device
// takes, as its group needs room, so it holds about what is in it. Pictures are placed as they come
// (into the free rectangle they fit best, which keeps the holes dead pictures leave usable) with a gutter of
// repeated edge pixels around each, so linear filtering at a picture's edge reads what clamping a picture of
// its own would. Transparent margins are cut off (a transparent pixel kept around what is left), and emitQuad
// cuts the quads to match, which also saves pixels shaded. Slots of pictures that die are reused; a page
// lives as long as a picture on it does, or for good where its group keeps its pages (keepPages). Depends
// on Texture and Image only.
#pragma once

#include "engine/core/DrawList.h"
#include "engine/core/Texture.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

// A picture made ready for a page, on any thread: the part that is not transparent with its gutter,
// and where that part lies in the picture.
struct PagePixels {
    int width = 0, height = 0;             // the whole picture, as sprites lay it out
    int storedWidth = 0, storedHeight = 0; // the pixels it is kept at
    PixelRegion box;                       // the part kept, in those pixels
    Image withGutter;
};

class AtlasPage {
public:
    AtlasPage(std::string group, int width, int height, int maxSide);
    ~AtlasPage();
    AtlasPage(const AtlasPage&) = delete;
    AtlasPage& operator=(const AtlasPage&) = delete;

    Texture& texture() { return _texture; }
    const std::string& group() const { return _group; }
    int width() const { return _texture.pixelWidth(); }
    int height() const { return _texture.pixelHeight(); }
    // A free area of w × h pixels (gutter included) inside the page as it is, or an empty region.
    PixelRegion allocate(int w, int h);
    // The textures drawing from the page (their slots), for compaction.
    const std::vector<Texture*>& members() const { return _members; }
    // Makes the shorter side (the width first) kGrowthStep longer, keeping what the page holds where it
    // is; false once both sides are at their largest.
    bool grow();
    static constexpr int kGrowthStep = 256;
    void release(const PixelRegion& slot);
    // Takes the slot out of the free space for the picture `key` planned into it; takeReserved gives it
    // to that picture when it holds w × h and is vacant (else an empty region), and releasing it leaves
    // it reserved.
    void reserve(std::string key, const PixelRegion& slot);
    PixelRegion takeReserved(const std::string& key, int w, int h);
    void join(Texture* member) { _members.push_back(member); }
    // The member's slot becomes free.
    void leave(Texture* member, const PixelRegion& slot);
    // Pixels in use by pictures, gutters included.
    size_t usedPixels() const { return _used; }
    // A page whose pictures moved to a smaller one takes no new ones; it goes once the GPU has them.
    void retire() { _retired = true; }
    bool retired() const { return _retired; }
    // Compaction calls in a row that found the page mostly empty (growth starts the count again).
    int sparseCalls = 0;
    // Opened at the size its group's plan packs into: it is never compacted.
    bool planned = false;

private:
    // Takes the slot out of every free area it covers; what is left of each stays free, unless it
    // lies inside another free area.
    void cut(const PixelRegion& slot);
    // The largest free rectangles again, worked out from the slots in use: the holes that dead
    // pictures leave join the free space around them, however they lie.
    void rebuildFree();

    Texture _texture;
    std::string _group;
    int _maxSide;
    // The largest free rectangles (they may overlap): a slot goes where it fits best, and what a
    // slot leaves of each rectangle it covers stays free.
    std::vector<PixelRegion> _free;
    std::vector<PixelRegion> _taken;
    struct Reserved {
        std::string key;
        PixelRegion slot;
        bool occupied = false;
    };
    std::vector<Reserved> _reserved;
    // Slots were released since the free areas were last worked out.
    bool _freeStale = false;
    size_t _used = 0;
    std::vector<Texture*> _members;
    bool _retired = false;
};

class TextureAtlas {
public:
    static constexpr int kGutter = 2;
    // The side of a new page, unless its first picture needs more.
    static constexpr int kFirstPageSide = 1024;

    // The largest side a page may grow to: the renderer sets the device's limit. Pages already open
    // keep theirs.
    void setMaxPageSide(int side);
    int maxPageSide() const { return _maxSide; }
    // The largest picture that shares a page, in pixels: larger ones are drawn alone anyway.
    static constexpr long kLargestPacked = 1024L * 1024;

    // True when a picture of this size is worth sharing a page (kLargestPacked, and a quarter of the
    // largest page, at most).
    bool accepts(int width, int height) const;
    // Cuts off the picture's transparent margins and adds the gutter; safe on any thread.
    static PagePixels prepare(const ImageView& image);

    // A texture drawing from a page of the group, or null when the picture is too large for one.
    std::shared_ptr<Texture> pack(std::string key, const Image& image, const std::string& group = {});
    // Moves a texture's own pixels into a page: its group's, or `near` (a page) first when it has none;
    // false when it is too large, or when its page would have to grow while `drawing`, the list being
    // built when a frame draws the picture first, already draws from it (its quads keep the page's
    // coordinates): the picture then stays alone for that frame.
    // Before a page grows or a new one opens, the texture cache lets go of pictures nothing shows.
    bool adopt(Texture& tex, Texture* near = nullptr, const DrawList* drawing = nullptr);
    // The same with pixels prepared beforehand (by the picture loader's worker); they are left as they
    // were when the page does not take them.
    bool adopt(Texture& tex, PagePixels&& pixels, Texture* near, const DrawList* drawing);
    // New pixels for a packed texture: in its slot when they fit, else elsewhere; a picture grown too
    // large for a page becomes a texture of its own.
    void repack(Texture& tex, Image image);

    // Between frames: a large page that has held less than kCompactBelow of what it could for
    // kSettleCalls calls, with no growth meanwhile, moves its pictures into a page that fits them, so
    // that the memory pages take follows what they hold without following every coming and going. The
    // renderer copies the pictures over on the GPU; one page a call, and only one whose pixels are
    // all there.
    void compact();
    static constexpr double kCompactBelow = 0.4;
    static constexpr int kSettleCalls = 600;

    // A picture (its texture's key; empty for room that no place is kept for) and the size of its slot,
    // gutter included.
    struct PlannedSlot {
        std::string key;
        int width = 0, height = 0;
    };
    using Slots = std::vector<PlannedSlot>;
    // What a page opened at the size that packs the slots holds.
    struct Plan {
        int width = 0, height = 0;
        std::vector<std::pair<std::string, PixelRegion>> places;
    };
    // The group's first page opens at the size that packs what it holds at once, so that it neither
    // grows nor compacts while those pictures come in (it may still grow when more come than planned).
    // One alternative is all the group's pictures: each keeps the place planned for it, so they fit in
    // whatever order they come. Of several (what it may hold at once varies), the pictures every one holds
    // keep their places and the page is sized so that each alternative's others fit what those leave; with
    // none shared, the alternative of the largest area sizes the page. Pictures without a place take room
    // as they come. No alternatives forget the plan.
    void planGroup(const std::string& group, const std::vector<Slots>& alternatives);
    // Pages kept for the old plans go too: their places are the old plans', not the new ones'.
    void clearPlans() {
        _plans.clear();
        _kept.clear();
    }
    // The planned first page of these groups stays once opened, empty or not: they are shown again and
    // again (every game), and new storage costs the frame that makes it the driver's clearing of it.
    void keepPages(std::vector<std::string> groups);
    // The GL context goes: the pages kept for good go with it, as far as the atlas is concerned.
    void dropKeptPages() { _kept.clear(); }
    static constexpr int kLargestPlan = 8192;
    // The smallest page, grown the way pages grow from the first side, that packs the slots largest
    // first beside its white patch and then, in what they leave, each of `each` in either order, within
    // `maxSide` (the largest page when nothing smaller does), and where each of the slots lies in it.
    static Plan plan(const Slots& slots, int maxSide, const std::vector<Slots>& each = {});
    // Pages grown and compactions made since the start.
    long growths() const { return _growths; }
    long compactions() const { return _compactions; }

    int pageCount() const;
    // Bytes of the live pages' pixels.
    size_t pageBytes() const;
    // Every live page, for the renderer to send what they have waiting.
    std::vector<std::shared_ptr<AtlasPage>> pages() const;

private:
    AtlasPage* pageOf(Texture* texture) const;
    // A new page of the group with room for a w × h slot, its white patch already in.
    std::shared_ptr<AtlasPage> openPage(const std::string& group, int w, int h);
    // A slot for the pixels; a page grows only with `mayGrow`, and not while `drawing` uses it.
    bool place(Texture& tex, PagePixels&& pixels, AtlasPage* near, bool mayGrow, const DrawList* drawing);
    static void store(Texture& tex, PagePixels pixels);

    std::vector<std::weak_ptr<AtlasPage>> _pages;
    int _maxSide = 2048;
    std::map<std::string, Plan> _plans;
    std::vector<std::string> _keptGroups;
    std::vector<std::shared_ptr<AtlasPage>> _kept;
    long _growths = 0, _compactions = 0;
};

TextureAtlas& textureAtlas();

} // namespace eng
