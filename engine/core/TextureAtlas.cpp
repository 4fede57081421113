#include "engine/core/TextureAtlas.h"

#include "engine/core/Log.h"
#include "engine/core/PictureLoader.h"
#include "engine/core/PictureTrim.h"

#include <algorithm>
#include <climits>
#include <random>

namespace eng {

namespace {

constexpr int kWhiteSide = 4;

// The region r of a picture with `g` pixels of its edge repeated on every side.
Image withGutter(const ImageView& src, const PixelRegion& r, int g) {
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

// The pixels of the slots, gutters included.
long area(const TextureAtlas::Slots& slots) {
    long a = 0;
    for (const TextureAtlas::PlannedSlot& s : slots)
        a += static_cast<long>(s.width) * s.height;
    return a;
}

// The page side that holds `need` pixels: the first side, doubled as often as needed.
int sideFor(int need, int maxSide) {
    int side = std::min(TextureAtlas::kFirstPageSide, maxSide);
    while (side < need && side < maxSide)
        side = std::min(side * 2, maxSide);
    return side;
}

} // namespace

AtlasPage::AtlasPage(std::string group, int width, int height, int maxSide)
    : _texture("<atlas " + group + ">", width, height), _group(std::move(group)),
      _maxSide(maxSide), _free{{0, 0, width, height}} {}

AtlasPage::~AtlasPage() {
    // Its storage goes with it: a page of the group made later makes storage again.
    if (_texture.gpu.id)
        log(LogLevel::Debug, "Atlas page of %s let go (%d x %d)", _group.c_str(), width(), height());
}

namespace {

bool contains(const PixelRegion& a, const PixelRegion& b) {
    return a.x0 <= b.x0 && a.y0 <= b.y0 && a.x1 >= b.x1 && a.y1 >= b.y1;
}

bool overlaps(const PixelRegion& a, const PixelRegion& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

} // namespace

void AtlasPage::cut(const PixelRegion& slot) {
    std::vector<PixelRegion> kept, pieces;
    kept.reserve(_free.size() + 4);
    for (const PixelRegion& f : _free) {
        if (!overlaps(f, slot)) {
            kept.push_back(f);
            continue;
        }
        if (f.x0 < slot.x0) pieces.push_back({f.x0, f.y0, slot.x0, f.y1});
        if (f.x1 > slot.x1) pieces.push_back({slot.x1, f.y0, f.x1, f.y1});
        if (f.y0 < slot.y0) pieces.push_back({f.x0, f.y0, f.x1, slot.y0});
        if (f.y1 > slot.y1) pieces.push_back({f.x0, slot.y1, f.x1, f.y1});
    }
    // No free area held another before, and a piece of one cannot hold an area the whole did not: only
    // the pieces can fall inside others (or each other) and add nothing.
    const size_t untouched = kept.size();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PixelRegion& p = pieces[i];
        bool inside = std::any_of(kept.begin(), kept.begin() + static_cast<long>(untouched),
                                  [&](const PixelRegion& k) { return contains(k, p); });
        for (size_t j = 0; j < pieces.size() && !inside; ++j)
            // Of two equal pieces the first stays.
            inside = j != i && contains(pieces[j], p) && (!contains(p, pieces[j]) || j < i);
        if (!inside) kept.push_back(p);
    }
    _free = std::move(kept);
}

void AtlasPage::rebuildFree() {
    _free = {{0, 0, width(), height()}};
    for (const PixelRegion& s : _taken)
        cut(s);
    _freeStale = false;
}

PixelRegion AtlasPage::allocate(int w, int h) {
    if (w <= 0 || h <= 0) return {};
    // The free area it fits best: the least left over along the shorter side, then the longer.
    auto bestFit = [&] {
        size_t best = _free.size();
        long bestShort = LONG_MAX, bestLong = LONG_MAX;
        for (size_t i = 0; i < _free.size(); ++i) {
            const PixelRegion& f = _free[i];
            long fw = f.x1 - f.x0, fh = f.y1 - f.y0;
            if (fw < w || fh < h) continue;
            long shortSide = std::min(fw - w, fh - h), longSide = std::max(fw - w, fh - h);
            if (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong))
                best = i, bestShort = shortSide, bestLong = longSide;
        }
        return best;
    };
    size_t best = bestFit();
    // Released slots are free areas of their own until a picture finds no room: then the free space
    // is worked out again, holes and all, before the page counts as full.
    if (best == _free.size() && _freeStale) {
        rebuildFree();
        best = bestFit();
    }
    if (best == _free.size()) return {};
    PixelRegion slot{_free[best].x0, _free[best].y0, _free[best].x0 + w, _free[best].y0 + h};
    cut(slot);
    _taken.push_back(slot);
    _used += static_cast<size_t>(w) * h;
    return slot;
}

bool AtlasPage::grow() {
    int w = width(), h = height();
    // A block at a time, so that what a page holds stays close to its size; the renderer copies the
    // page once however many blocks it grew by since.
    auto larger = [this](int side) { return std::min(side + kGrowthStep, _maxSide); };
    int newW = w, newH = h;
    if (w <= h && w < _maxSide)
        newW = larger(w);
    else if (h < _maxSide)
        newH = larger(h);
    else
        return false;
    // The new strip joins the free space along the old edge.
    _texture.resizeKeepingPixels(newW, newH);
    rebuildFree();
    return true;
}

void AtlasPage::leave(Texture* member, const PixelRegion& slot) {
    std::erase(_members, member);
    release(slot);
}

void AtlasPage::reserve(std::string key, const PixelRegion& slot) {
    cut(slot);
    _taken.push_back(slot);
    _reserved.push_back({std::move(key), slot, false});
}

PixelRegion AtlasPage::takeReserved(const std::string& key, int w, int h) {
    // Of several places kept under one key (labels share theirs) the smallest that holds it.
    Reserved* best = nullptr;
    auto area = [](const PixelRegion& s) { return static_cast<long>(s.x1 - s.x0) * (s.y1 - s.y0); };
    for (Reserved& r : _reserved)
        if (r.key == key && !r.occupied && r.slot.x1 - r.slot.x0 >= w && r.slot.y1 - r.slot.y0 >= h &&
            (!best || area(r.slot) < area(best->slot)))
            best = &r;
    if (!best) return {};
    best->occupied = true;
    _used += static_cast<size_t>(area(best->slot));
    return best->slot;
}

void AtlasPage::release(const PixelRegion& slot) {
    auto same = [&](const PixelRegion& t) {
        return t.x0 == slot.x0 && t.y0 == slot.y0 && t.x1 == slot.x1 && t.y1 == slot.y1;
    };
    for (Reserved& r : _reserved)
        if (r.occupied && same(r.slot)) {
            r.occupied = false;
            _used -= static_cast<size_t>(slot.x1 - slot.x0) * (slot.y1 - slot.y0);
            return;
        }
    auto it = std::find_if(_taken.begin(), _taken.end(), same);
    if (slot.empty() || it == _taken.end()) return;
    _taken.erase(it);
    _used -= static_cast<size_t>(slot.x1 - slot.x0) * (slot.y1 - slot.y0);
    _free.push_back(slot);
    _freeStale = true;
}

void TextureAtlas::setMaxPageSide(int side) {
    _maxSide = std::max(64, side);
}

bool TextureAtlas::accepts(int width, int height) const {
    int w = width + 2 * kGutter, h = height + 2 * kGutter;
    long most = std::min(static_cast<long>(_maxSide) * _maxSide / 4, kLargestPacked);
    return width > 0 && height > 0 && w <= _maxSide && h <= _maxSide && static_cast<long>(w) * h <= most;
}

PagePixels TextureAtlas::prepare(const ImageView& image) {
    PagePixels out;
    out.width = out.storedWidth = image.width;
    out.height = out.storedHeight = image.height;
    TrimBox b = visibleBox(image.pixels, image.width, image.height);
    out.box = {b.x0, b.y0, b.x1, b.y1};
    out.withGutter = withGutter(image, out.box, kGutter);
    return out;
}

std::shared_ptr<Texture> TextureAtlas::pack(std::string key, const Image& image, const std::string& group) {
    if (!accepts(image.width, image.height)) return nullptr;
    auto tex = std::make_shared<Texture>(std::move(key), Image{});
    tex->setAtlasGroup(group);
    if (!place(*tex, prepare(image.view()), nullptr, true, nullptr)) return nullptr;
    return tex;
}

bool TextureAtlas::adopt(Texture& tex, Texture* near, const DrawList* drawing) {
    if (tex.isEncoded()) {
        // Drawn before the picture loader took it in: that happens now, into its page.
        pictureLoader().finish(tex, near, drawing);
        return tex.isPacked();
    }
    tex._packOnUse = false;
    if (tex._page || !accepts(tex._storedWidth, tex._storedHeight)) return false;
    const Image& pixels = tex.image();
    if (pixels.empty()) return false;
    PagePixels prepared = prepare(pixels.view());
    prepared.width = tex._width, prepared.height = tex._height;
    if (!place(tex, std::move(prepared), pageOf(near), true, drawing)) return false;
    tex._image = Image{};
    if (tex.gpu.id && Texture::onRelease) Texture::onRelease(tex.gpu.id);
    tex.gpu = {};
    return true;
}

bool TextureAtlas::adopt(Texture& tex, PagePixels&& pixels, Texture* near, const DrawList* drawing) {
    tex._packOnUse = false;
    if (tex._page || !accepts(pixels.storedWidth, pixels.storedHeight)) return false;
    if (!place(tex, std::move(pixels), pageOf(near), true, drawing)) return false;
    tex._image = Image{};
    if (tex.gpu.id && Texture::onRelease) Texture::onRelease(tex.gpu.id);
    tex.gpu = {};
    return true;
}

AtlasPage* TextureAtlas::pageOf(Texture* texture) const {
    if (!texture) return nullptr;
    for (auto& weak : _pages)
        if (auto p = weak.lock(); p && texture == &p->texture()) return p.get();
    return nullptr;
}

void TextureAtlas::repack(Texture& tex, Image image) {
    if (!tex._page) return;
    PagePixels pixels = prepare(image.view());
    int w = pixels.withGutter.width, h = pixels.withGutter.height;
    const PixelRegion& s = tex._slot;
    if (w <= s.x1 - s.x0 && h <= s.y1 - s.y0) {
        store(tex, std::move(pixels));
        return;
    }
    std::shared_ptr<AtlasPage> old = std::move(tex._page);
    old->leave(&tex, tex._slot);
    tex._slot = {};
    tex._pageTexture = nullptr;
    // Labels redraw while a frame is listed: their pages do not grow then.
    if (accepts(image.width, image.height) && place(tex, std::move(pixels), old.get(), false, nullptr))
        return;
    // Too large to share a page any more.
    tex._width = tex._storedWidth = image.width;
    tex._height = tex._storedHeight = image.height;
    tex._image = std::move(image);
    tex._box = {0, 0, tex._width, tex._height};
    tex._trimUv = {0, 0, 1, 1};
    tex._fullUpload = true;
    ++tex._version;
}

bool TextureAtlas::place(Texture& tex, PagePixels&& pixels, AtlasPage* near, bool mayGrow,
                         const DrawList* drawing) {
    int w = pixels.withGutter.width, h = pixels.withGutter.height;
    const std::string& group = tex.atlasGroup();
    std::shared_ptr<AtlasPage> page;
    PixelRegion slot;
    // The group's pages; a picture of no group tries the page drawn before it, then the other pages of
    // no group.
    auto candidates = [&] {
        std::erase_if(_pages, [](const std::weak_ptr<AtlasPage>& p) { return p.expired(); });
        std::vector<std::shared_ptr<AtlasPage>> order;
        const AtlasPage* first = group.empty() ? near : nullptr;
        if (first)
            for (auto& weak : _pages)
                if (auto p = weak.lock(); p.get() == first && !p->retired()) order.push_back(std::move(p));
        for (auto& weak : _pages)
            if (auto p = weak.lock(); p && !p->retired() && p->group() == group && p.get() != first)
                order.push_back(std::move(p));
        return order;
    };
    auto tryPages = [&] {
        for (auto& p : candidates()) {
            slot = p->allocate(w, h);
            if (!slot.empty()) {
                page = p;
                return;
            }
        }
    };
    // A picture planned into its group's page takes the place kept for it; a label, one kept for labels
    // in the page drawn before it.
    if (!group.empty() || near)
        for (auto& p : candidates())
            if (slot = p->takeReserved(tex.key(), w, h); !slot.empty()) {
                page = p;
                break;
            }
    if (!page) tryPages();
    if (!page) {
        // Pictures only the cache still holds give their space back first.
        textureCache().purgeUnused();
        tryPages();
    }
    if (!page && mayGrow) {
        // The page drawn before a picture of no group, or the group's newest page, grows before
        // another one opens.
        std::shared_ptr<AtlasPage> last;
        for (auto& p : candidates())
            if (group.empty() && near ? p.get() == near : p->group() == group) last = p;
        // A page the frame draws from already waits: a second page of the group would split its
        // batches for good, so the picture is drawn alone until the next frame packs it.
        if (last && drawing && drawing->uses(&last->texture())) return false;
        bool grew = false;
        while (last && slot.empty() && last->grow()) {
            grew = true;
            slot = last->allocate(w, h);
        }
        _growths += grew;
        if (grew)
            log(LogLevel::Debug, "Atlas page of %s grew to %d x %d for %s (%d x %d), %.0f%% used",
                group.c_str(), last->width(), last->height(), tex.key().c_str(), w, h,
                100.0 * static_cast<double>(last->usedPixels()) / (last->width() * last->height()));
        if (last) last->sparseCalls = 0;
        if (!slot.empty()) page = last;
    }
    if (!page) {
        page = openPage(group, w, h);
        slot = page->takeReserved(tex.key(), w, h);
        if (slot.empty()) slot = page->allocate(w, h);
        if (slot.empty()) return false;
    }
    tex._page = page;
    tex._pageTexture = &page->texture();
    tex._slot = slot;
    page->join(&tex);
    store(tex, std::move(pixels));
    return true;
}

std::shared_ptr<AtlasPage> TextureAtlas::openPage(const std::string& group, int w, int h) {
    int pw = sideFor(w, _maxSide), ph = sideFor(h + kWhiteSide + 2 * kGutter, _maxSide);
    // The group's first page takes the size of its plan; a second one (the plan fell short) does not.
    auto plan = _plans.find(group);
    bool planned = plan != _plans.end() && std::none_of(_pages.begin(), _pages.end(), [&](auto& weak) {
                       auto p = weak.lock();
                       return p && !p->retired() && p->group() == group;
                   });
    // The plan's size holds the picture: the first side doubled might not be the plan's.
    planned = planned && plan->second.width <= _maxSide && plan->second.height <= _maxSide &&
              w <= plan->second.width && h + kWhiteSide + 2 * kGutter <= plan->second.height;
    if (planned) pw = plan->second.width, ph = plan->second.height;
    auto page = std::make_shared<AtlasPage>(group, pw, ph, _maxSide);
    page->planned = planned;
    // Every page keeps a white patch for colour layers.
    int ws = kWhiteSide + 2 * kGutter;
    PixelRegion white = page->allocate(ws, ws);
    Image img = Image::blank(ws, ws);
    std::fill(img.pixels.begin(), img.pixels.end(), 255);
    page->texture().writeRegion(white.x0, white.y0, std::move(img));
    // The middle of the patch, so filtering never reaches its edge.
    page->texture()._white = {white.x0 + kGutter + 1, white.y0 + kGutter + 1,
                              white.x0 + kGutter + kWhiteSide - 1, white.y0 + kGutter + kWhiteSide - 1};
    // The plan laid the slots out beside the patch at the same size.
    if (planned)
        for (const auto& [key, slot] : plan->second.places)
            if (!key.empty()) page->reserve(key, slot);
    _pages.push_back(page);
    if (planned && std::find(_keptGroups.begin(), _keptGroups.end(), group) != _keptGroups.end())
        _kept.push_back(page);
    log(LogLevel::Debug, "Atlas page of %s opened at %d x %d%s", group.c_str(), pw, ph,
        planned ? " (planned)" : "");
    return page;
}

void TextureAtlas::compact() {
    std::shared_ptr<AtlasPage> chosen;
    for (auto& old : pages()) {
        Texture& from = old->texture();
        double area = static_cast<double>(old->width()) * old->height();
        bool sparse = !old->planned && area > static_cast<double>(kFirstPageSide) * kFirstPageSide &&
                      static_cast<double>(old->usedPixels()) < kCompactBelow * area;
        old->sparseCalls = sparse ? old->sparseCalls + 1 : 0;
        if (!chosen && old->sparseCalls > kSettleCalls && from.gpu.id != 0 &&
            from.gpu.version == from.version() && !old->members().empty())
            chosen = old;
    }
    if (chosen) {
        ++_compactions;
        std::shared_ptr<AtlasPage>& old = chosen;
        // The largest pictures first pack tightest.
        std::vector<Texture*> members = old->members();
        std::sort(members.begin(), members.end(), [](Texture* a, Texture* b) {
            auto size = [](Texture* t) {
                return static_cast<long>(t->_slot.x1 - t->_slot.x0) * (t->_slot.y1 - t->_slot.y0);
            };
            return size(a) > size(b);
        });
        auto page = openPage(old->group(), members.front()->_slot.x1 - members.front()->_slot.x0,
                             members.front()->_slot.y1 - members.front()->_slot.y0);
        Texture& to = page->texture();
        to._copySource = old;
        old->retire();
        for (Texture* t : members) {
            int w = t->_slot.x1 - t->_slot.x0, h = t->_slot.y1 - t->_slot.y0;
            PixelRegion slot = page->allocate(w, h);
            while (slot.empty() && page->grow())
                slot = page->allocate(w, h);
            if (slot.empty()) break; // cannot happen: the old page held them all
            to._copies.push_back({t->_slot, slot.x0, slot.y0});
            old->leave(t, t->_slot);
            t->_page = page;
            t->_pageTexture = &to;
            t->_slot = slot;
            page->join(t);
        }
        ++to._version;
    }
}

void TextureAtlas::store(Texture& tex, PagePixels pixels) {
    tex._width = pixels.width;
    tex._height = pixels.height;
    tex._storedWidth = pixels.storedWidth;
    tex._storedHeight = pixels.storedHeight;
    tex._box = pixels.box;
    float w = static_cast<float>(pixels.storedWidth), h = static_cast<float>(pixels.storedHeight);
    const PixelRegion& b = pixels.box;
    tex._trimUv = {b.x0 / w, b.y0 / h, (b.x1 - b.x0) / w, (b.y1 - b.y0) / h};
    tex._page->texture().writeRegion(tex._slot.x0, tex._slot.y0, std::move(pixels.withGutter));
    ++tex._version;
}

TextureAtlas::Plan TextureAtlas::plan(const Slots& slots, int maxSide, const std::vector<Slots>& each) {
    const int white = kWhiteSide + 2 * kGutter;
    auto largestFirst = [](Slots order) {
        std::stable_sort(order.begin(), order.end(), [](const PlannedSlot& a, const PlannedSlot& b) {
            return static_cast<long>(a.width) * a.height > static_cast<long>(b.width) * b.height;
        });
        return order;
    };
    const Slots order = largestFirst(slots);
    // They come in any order, and small ones first may take what a large one needed: each is packed
    // largest first and smallest first.
    std::vector<Slots> rest;
    long most = 0;
    for (const Slots& other : each) {
        rest.push_back(largestFirst(other));
        rest.emplace_back(rest.back().rbegin(), rest.back().rend());
        most = std::max(most, area(other));
    }
    Plan out;
    // The slots in their places first, then each of `each` in what they leave.
    auto packs = [&](int w, int h) {
        const size_t rounds = std::max<size_t>(1, rest.size());
        for (size_t i = 0; i < rounds; ++i) {
            out = {w, h, {}};
            AtlasPage page({}, w, h, maxSide);
            if (page.allocate(white, white).empty()) return false;
            for (const PlannedSlot& s : order) {
                PixelRegion slot = page.allocate(s.width, s.height);
                if (slot.empty()) return false;
                out.places.emplace_back(s.key, slot);
            }
            if (!rest.empty())
                for (const PlannedSlot& s : rest[i])
                    if (page.allocate(s.width, s.height).empty()) return false;
        }
        return true;
    };
    // The sizes a page passes through as it grows (AtlasPage::grow), from the first side; those smaller
    // than the slots' area are not tried.
    const long need = static_cast<long>(white) * white + area(order) + most;
    int w = std::min(kFirstPageSide, maxSide), h = w;
    while (static_cast<long>(w) * h < need || !packs(w, h)) {
        if (w <= h && w < maxSide)
            w = std::min(w + AtlasPage::kGrowthStep, maxSide);
        else if (h < maxSide)
            h = std::min(h + AtlasPage::kGrowthStep, maxSide);
        else
            return {w, h, {}};
    }
    return out;
}

void TextureAtlas::planGroup(const std::string& group, const std::vector<Slots>& alternatives) {
    // What every alternative holds (the same picture at the same size) keeps its place, and each
    // alternative's own pictures must fit what those leave.
    Slots common;
    std::vector<Slots> own = alternatives;
    if (alternatives.size() > 1)
        for (const PlannedSlot& s : alternatives.front()) {
            if (s.key.empty()) continue;
            std::vector<Slots::iterator> found;
            for (Slots& other : own) {
                auto it = std::find_if(other.begin(), other.end(), [&](const PlannedSlot& o) {
                    return o.key == s.key && o.width == s.width && o.height == s.height;
                });
                if (it == other.end()) break;
                found.push_back(it);
            }
            if (found.size() != own.size()) continue;
            common.push_back(s);
            for (size_t i = 0; i < own.size(); ++i)
                own[i].erase(found[i]);
        }
    Plan best;
    // The device's limit may come later (the window opens after the launch): openPage keeps to it.
    if (alternatives.size() == 1) {
        if (!alternatives.front().empty()) best = plan(alternatives.front(), kLargestPlan);
    } else if (!common.empty()) {
        best = plan(common, kLargestPlan, own);
    } else {
        // Nothing shared: the alternative of the largest slots' area stands for them all, as packing each
        // would cost the launch more than the one page size it could change.
        auto largest = std::max_element(alternatives.begin(), alternatives.end(),
                                        [&](const Slots& a, const Slots& b) { return area(a) < area(b); });
        if (largest != alternatives.end() && !largest->empty()) best = plan(*largest, kLargestPlan);
        best.places.clear();
    }
    if (best.width == 0) {
        _plans.erase(group);
        return;
    }
    log(LogLevel::Debug, "Atlas pages of %s planned at %d x %d", group.c_str(), best.width, best.height);
    _plans[group] = std::move(best);
}

void TextureAtlas::keepPages(std::vector<std::string> groups) {
    _keptGroups = std::move(groups);
    std::erase_if(_kept, [&](const std::shared_ptr<AtlasPage>& p) {
        return std::find(_keptGroups.begin(), _keptGroups.end(), p->group()) == _keptGroups.end();
    });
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
        if (auto p = weak.lock()) bytes += static_cast<size_t>(p->width()) * p->height() * 4;
    return bytes;
}

std::vector<std::shared_ptr<AtlasPage>> TextureAtlas::pages() const {
    std::vector<std::shared_ptr<AtlasPage>> out;
    for (auto& weak : _pages)
        if (auto p = weak.lock(); p && !p->retired()) out.push_back(std::move(p));
    return out;
}

TextureAtlas& textureAtlas() {
    static TextureAtlas atlas;
    return atlas;
}

} // namespace eng
