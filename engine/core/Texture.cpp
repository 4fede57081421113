/*
 * Keeps pictures on their way from file to GPU and shares them by path. A Texture records what the
 * renderer still has to take (a whole image, pieces or copies) and compares version numbers to
 * tell when it is up to date; a packed one draws from a slot of an atlas page instead.
 * TextureCache resolves a name, picks a stored size that suits the frame and has the picture
 * loader open it. planPages should run before the loads it is meant to help, since it supplies
 * both the page plans and the sizes that spare load a file read. Stage::step calls releaseIdle to
 * drop pictures nobody else holds.
 */
#include "engine/core/Texture.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/PictureLoader.h"
#include "engine/core/PictureManifest.h"
#include "engine/core/Stage.h"
#include "engine/core/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {

std::function<void(uint32_t)> Texture::onRelease;

Texture::Texture(std::string key, Image image)
    : _key(std::move(key)), _image(std::move(image)), _width(_image.width), _height(_image.height),
      _storedWidth(_width), _storedHeight(_height) {}

Texture::Texture(std::string key, int width, int height)
    : _key(std::move(key)), _width(width), _height(height), _storedWidth(width), _storedHeight(height) {}

// The picture's own size and the size of the pixels kept can differ: load() passes a stored size
// reduced by frameDetail().
Texture::Texture(std::string key, ImageSize size, ImageSize stored)
    : _key(std::move(key)), _width(size.width), _height(size.height), _storedWidth(stored.width),
      _storedHeight(stored.height) {}

void Texture::arrive(std::string encoded) {
    // Accepts one arrival. The flag is cleared before the loader takes the bytes, so a second
    // call, or a call on a picture that was not waiting, does nothing.
    if (!_arriving) return;
    _arriving = false;
    pictureLoader().arrive(*this, std::move(encoded));
}

const Image& Texture::image() {
    // A pending job is finished first, so the caller gets its result and not the image from before
    // it.
    if (_job) pictureLoader().finish(*this);
    return _image;
}

Texture::~Texture() {
    // The job is flagged because it can outlive this texture. The slot goes back to its page, and
    // onRelease is called only when a GPU id exists.
    if (_job) _job->abandoned = true;
    if (_page) _page->leave(this, _slot);
    if (gpu.id && onRelease) onRelease(gpu.id);
}

void Texture::replace(Image image) {
    // The running job works on the old picture, so it is abandoned before the new pixels go in.
    if (_job) {
        _job->abandoned = true;
        _job.reset();
    }
    if (_page) {
        // A packed picture has its pixels on a shared page, so the atlas has to place the new
        // ones.
        textureAtlas().repack(*this, std::move(image));
        return;
    }
    _image = std::move(image);
    _opaque = false;
    _width = _storedWidth = _image.width;
    _height = _storedHeight = _image.height;
    // Row range, trim and waiting pieces describe the old pixels. All are reset so that the new
    // image goes up whole, and the raised version marks the GPU copy as stale.
    _firstRow = _rowCount = 0;
    _trimUv = {0, 0, 1, 1};
    _fullUpload = true;
    _pieces.clear();
    ++_version;
}

bool Texture::isOnGpu() const {
    if (_job || _arriving) return false;
    // A packed picture has no GPU storage of its own; its page's state decides.
    const Texture& held = _pageTexture ? *_pageTexture : *this;
    if (held.needsStorage() || held._fullUpload || !held._copies.empty()) return false;
    if (held.gpu.version == held._version) return true;
    // Pieces still wait: only those over the pixels this picture draws from matter.
    const PixelRegion& area = _pageTexture ? _slot : _white;
    if (area.empty()) return false;
    // Ranges are half-open, and rows already sent no longer count. A piece at y 10 with 20 rows, 8
    // of them sent, blocks only areas that touch rows 18 to 29.
    return std::none_of(held._pieces.begin(), held._pieces.end(), [&](const Piece& p) {
        return p.x < area.x1 && area.x0 < p.x + p.pixels.width && p.y + p.rowsSent < area.y1 &&
               area.y0 < p.y + p.pixels.height;
    });
}

Rect Texture::pageUv() const {
    if (!_pageTexture) return {0, 0, 1, 1};
    float pw = static_cast<float>(_pageTexture->_width), ph = static_cast<float>(_pageTexture->_height);
    const int g = TextureAtlas::kGutter;
    // The origin skips the gutter and the size comes from the trimmed box, so the gutter stays
    // outside the returned rectangle.
    return {(_slot.x0 + g) / pw, (_slot.y0 + g) / ph, (_box.x1 - _box.x0) / pw, (_box.y1 - _box.y0) / ph};
}

Rect Texture::pageMapping() const {
    Rect p = pageUv();
    const Rect& t = _trimUv;
    // The result is an offset and a scale, not an area: page uv = origin + picture uv * size. With
    // a trim from 0.25 of width 0.5 placed on the page at 0.5 with width 0.1, the scale is 0.2 and
    // the origin 0.45, so picture u 0.25 lands on 0.5 and 0.75 on 0.6.
    float sx = p.size.width / t.size.width, sy = p.size.height / t.size.height;
    return {p.minX() - t.minX() * sx, p.minY() - t.minY() * sy, sx, sy};
}

Rect Texture::whiteUv() const {
    if (_white.empty()) return {0, 0, 0, 0};
    float w = static_cast<float>(_width), h = static_cast<float>(_height);
    return {_white.x0 / w, _white.y0 / h, (_white.x1 - _white.x0) / w, (_white.y1 - _white.y0) / h};
}

void Texture::writeRegion(int x, int y, Image src) {
    // Overhang on the right and bottom is clipped, but a negative origin is refused outright. A
    // refused write leaves the version alone, so it causes no upload.
    int w = std::min(src.width, _width - x), h = std::min(src.height, _height - y);
    if (x < 0 || y < 0 || w <= 0 || h <= 0) return;
    ++_version;
    if (!_image.empty()) {
        // Still waiting for its first upload as a whole: write straight into it.
        _image.paste(x, y, src, w, h);
        return;
    }
    Piece piece{x, y, {}};
    // Pixels that fit entirely are moved in without a copy; a clipped source is cut down to its
    // visible part first.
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
    // becomes one whole image again once that is smaller.
    size_t pending = 0;
    for (const Piece& p : _pieces)
        pending += static_cast<size_t>(p.pixels.width) * p.pixels.height;
    if (pending > static_cast<size_t>(_width) * _height) {
        // For a 256x256 texture this happens once the pieces total more than 65,536 pixels. They
        // are pasted oldest first so that later writes win, and from then on writes go straight
        // into _image.
        _image = Image::blank(_width, _height);
        for (const Piece& p : _pieces)
            _image.paste(p.x, p.y, p.pixels, p.pixels.width, p.pixels.height);
        _pieces.clear();
    }
}

Image Texture::markUploaded(size_t pieces, int rowsOfNext) {
    _fullUpload = false;
    // Pieces leave from the front, so the renderer has to send them in queue order. rowsOfNext
    // records a partly sent piece, and the GPU version catches up only when no piece is left.
    _pieces.erase(_pieces.begin(), _pieces.begin() + static_cast<long>(std::min(pieces, _pieces.size())));
    if (!_pieces.empty()) _pieces.front().rowsSent += rowsOfNext;
    if (_pieces.empty()) gpu.version = _version;
    // Handing the image over empties _image, so later writes queue as pieces.
    return std::exchange(_image, Image{});
}

void Texture::keepRows(float top, float bottom) {
    // Rows can be trimmed only while the picture has neither a page slot nor GPU storage, as both
    // were laid out for the earlier row range.
    if (isPacked() || gpu.id != 0 || _storedHeight <= 0) return;
    constexpr int kMargin = 2;
    // top and bottom are fractions of the height. With 100 stored rows, 0.25 to 0.5 keeps rows 23
    // to 51 including the margin: 29 rows, and a trim of 0.23 with height 0.29.
    int y0 = std::max(0, static_cast<int>(std::floor(top * _storedHeight)) - kMargin);
    int y1 = std::min(_storedHeight, static_cast<int>(std::ceil(bottom * _storedHeight)) + kMargin);
    if (y1 <= y0) return;
    _firstRow = y0, _rowCount = y1 - y0;
    float h = static_cast<float>(_storedHeight);
    _trimUv = {0, y0 / h, 1, (y1 - y0) / h};
}

Texture* Texture::copySource() const {
    return _copySource ? &_copySource->texture() : nullptr;
}

void Texture::copiesDone() {
    // isOnGpu() reports false while copies wait, so this must follow the actual copying. Dropping
    // the source makes copySource() return null.
    _copies.clear();
    _copySource.reset();
}

void Texture::resizeKeepingPixels(int width, int height) {
    // Pixels keep their distance from the top-left corner, so slots and waiting pieces remain
    // valid. pageUv() divides by the current page size and so follows the change by itself.
    if (!_image.empty()) {
        Image bigger = Image::blank(width, height);
        bigger.paste(0, 0, _image, std::min(_width, width), std::min(_height, height));
        _image = std::move(bigger);
    }
    _width = _storedWidth = width;
    _height = _storedHeight = height;
    ++_version;
}

std::shared_ptr<Texture> Texture::white() {
    // Built on first use and held here, outside the cache, so releaseIdle() does not touch it.
    static std::shared_ptr<Texture> tex = [] {
        Image img = Image::blank(4, 4);
        std::fill(img.pixels.begin(), img.pixels.end(), 255);
        return std::make_shared<Texture>("<white>", std::move(img));
    }();
    return tex;
}

namespace {

// Pixels per picture pixel that the frame shows (at most 1); below that the detail is lost anyway.
float frameDetail() {
    // A stage scale of 1.5 with a content scale of 2 gives 0.75. Values above kFullDetail count as
    // 1, which keeps the picture at its own size, and the small floor avoids dividing by zero.
    float detail = std::min(1.0f, stage().scale() / std::max(1e-3f, stage().contentScaleFactor()));
    return detail > TextureCache::kFullDetail ? 1.0f : detail;
}

ImageSize storedSize(ImageSize size, float detail) {
    // Neither side may round to zero: 101x1 at detail 0.25 becomes 25x1.
    return {std::max(1, static_cast<int>(std::lround(size.width * detail))),
            std::max(1, static_cast<int>(std::lround(size.height * detail)))};
}

} // namespace

std::shared_ptr<Texture> TextureCache::load(const std::string& name) {
    std::string path = files().fullPathForFilename(name);
    if (path.empty()) {
        log(LogLevel::Warning, "Picture not found: %s", name.c_str());
        return nullptr;
    }
    // The full path is the key, so different names that resolve to one file share a texture.
    // Failures are not stored, and a later call tries again.
    if (auto it = _byPath.find(path); it != _byPath.end()) return it->second.texture;
    std::optional<ImageSize> size;
    std::optional<std::string> data;
    // A picture the manifest lists has its size from it: its file is read where it is decoded.
    if (auto listed = _listed.find(path); listed != _listed.end() && !files().arrivingPicture(path)) {
        size = listed->second;
    } else if ((data = files().readFile(path))) {
        size = probeImage(*data, path);
        if (!size) return nullptr;
    } else if ((size = files().arrivingPicture(path))) {
        // The file is not there yet, but data must be set so that the choice below takes open()
        // and not openFile(), which would read it.
        data = std::string();
    } else {
        log(LogLevel::Warning, "Picture could not be read: %s", path.c_str());
        return nullptr;
    }
    ImageSize stored = storedSize(*size, frameDetail());
    // The reduced size decides, so a picture too large for a page at full size may still be
    // packed.
    bool pack = _packing && textureAtlas().accepts(stored.width, stored.height);
    auto tex = data ? pictureLoader().open(path, *size, stored, std::move(*data), pack, atlasGroupOf(name))
                    : pictureLoader().openFile(path, *size, stored, pack, atlasGroupOf(name));
    // The waiting list holds weak references, so it does not keep a dropped picture alive or stop
    // it from counting as idle.
    if (tex->isArriving()) _arriving.push_back(tex);
    _byPath[path] = {tex, 0};
    return tex;
}

void TextureCache::skipArriving(const Texture& tex) {
    ++arrivingQuadsSkipped;
    arrivingPicturesSkipped.insert(tex.key());
}

bool TextureCache::takeArrivals() {
    bool any = false;
    // Returning true takes the entry off the list: the picture is gone, has arrived or cannot be
    // read. Pictures still on their way stay for the next call.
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
        // The stored size and any page slot were chosen from the announced size, so bytes of
        // another size are not handed on.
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
    // The argument is tried as a cache key first, then resolved as a name. Holders keep their
    // texture; the next load() makes a new one.
    if (_byPath.erase(nameOrPath)) return;
    std::string path = files().fullPathForFilename(nameOrPath);
    if (!path.empty()) _byPath.erase(path);
}

void TextureCache::setAtlasGroups(std::vector<std::pair<std::string, std::string>> prefixAndGroup) {
    _groups = std::move(prefixAndGroup);
}

std::string TextureCache::atlasGroupOf(const std::string& name) const {
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& g : _groups)
        if (name.rfind(g.first, 0) == 0 && (!best || g.first.size() > best->first.size())) best = &g;
    return best ? best->second : std::string();
}

void TextureCache::planPages(const std::string& manifest, const PagePlans& plans, const LabelRoom& labels) {
    TextureAtlas& atlas = textureAtlas();
    // Old plans and sizes go first, so an early return leaves nothing stale behind. Without a
    // manifest, load() takes sizes from the files themselves.
    atlas.clearPlans();
    _listed.clear();
    if (!_packing) return;
    std::string path = files().fullPathForFilename(manifest);
    auto fallBack = [&](const std::string& why) {
        log(LogLevel::Warning, "Picture manifest %s, atlas pages grow as they need room: %s", why.c_str(),
            path.empty() ? manifest.c_str() : path.c_str());
    };
    if (path.empty()) return fallBack("not found");
    ReadFailure failure;
    auto data = files().readFile(path, kMaxPictureManifestBytes, &failure);
    if (!data) return fallBack("could not be read (" + failure.reason + ")");
    std::string reason;
    auto pictures = parsePictureManifest(*data, reason);
    if (!pictures) return fallBack("unusable (" + reason + ")");

    // A resource name's picture as the search paths find it (a language's own version first).
    const std::string dir = path.substr(0, path.size() - manifest.size());
    // Manifest names are relative to the manifest's folder, which is the path with the given name
    // cut off its end. The joined path has to match what load() looks up.
    for (const auto& [name, picture] : *pictures)
        _listed[dir + name] = {picture.width, picture.height};
    // Its path (the key load gives its texture) and its entry.
    auto find = [&](const std::string& name) -> std::pair<std::string, const ManifestPicture*> {
        // The first search path whose version is in the manifest wins; paths outside the
        // manifest's folder are skipped. No match gives a null entry, which the loop below passes
        // over.
        for (const std::string& searchPath : files().searchPaths()) {
            std::string full = files().resourceRoot() + "/" + searchPath + "/" + name;
            if (full.rfind(dir, 0) != 0) continue;
            if (auto it = pictures->find(full.substr(dir.size())); it != pictures->end())
                return {full, &it->second};
        }
        return {};
    };
    const float detail = frameDetail();
    std::map<std::string, std::vector<std::string>> byGroup;
    for (const auto& [name, picture] : *pictures)
        if (std::string group = atlasGroupOf(name); !group.empty()) byGroup[group].push_back(name);
    for (auto& [group, names] : byGroup) {
        // A fixed order makes the slot lists the same from run to run.
        std::sort(names.begin(), names.end());
        auto plan = plans.find(group);
        const std::vector<PageAlternative> all{{{""}}};
        std::vector<TextureAtlas::Slots> alternatives;
        // Pictures drawn at run time are made at the frame's scale.
        auto addRoom = [&](TextureAtlas::Slots& slots, const std::string& key, const Size& size) {
            // At scale 1.5, a 100.5x20 size needs 151x30 pixels plus a gutter on both sides. Sizes
            // the atlas does not accept get no room.
            const float s = std::max(1.0f, stage().scale());
            const int w = static_cast<int>(std::ceil(size.width * s)),
                      h = static_cast<int>(std::ceil(size.height * s));
            const int g = 2 * TextureAtlas::kGutter;
            if (atlas.accepts(w, h)) slots.push_back({key, w + g, h + g});
        };
        // Each alternative gets its own slot list: extra room first, then the matching pictures,
        // then label room. planGroup() receives them all together.
        for (const auto& [prefixes, room] : plan == plans.end() ? all : plan->second) {
            TextureAtlas::Slots& slots = alternatives.emplace_back();
            for (const Size& size : room)
                addRoom(slots, {}, size);
            std::set<std::string> seen;
            for (const std::string& name : names) {
                if (std::none_of(prefixes.begin(), prefixes.end(),
                                 [&](const std::string& p) { return name.rfind(p, 0) == 0; }))
                    continue;
                auto [path, found] = find(name);
                // Two names may resolve to the same file, which needs one slot only.
                if (!found || !seen.insert(path).second) continue;
                const ManifestPicture& p = *found;
                ImageSize stored = storedSize({p.width, p.height}, detail);
                if (!atlas.accepts(stored.width, stored.height)) continue;
                // Kept smaller, the box may reach a pixel further after filtering.
                TrimBox b = p.box;
                if (detail < 1) {
                    // A picture 100 wide stored at 50 turns a box from 11 to 31 into 4 to 17:
                    // scaled, rounded outwards, widened by one pixel and clamped to the stored
                    // size.
                    float sx = static_cast<float>(stored.width) / p.width,
                          sy = static_cast<float>(stored.height) / p.height;
                    b = {std::max(0, static_cast<int>(std::floor(b.x0 * sx)) - 1),
                         std::max(0, static_cast<int>(std::floor(b.y0 * sy)) - 1),
                         std::min(stored.width, static_cast<int>(std::ceil(b.x1 * sx)) + 1),
                         std::min(stored.height, static_cast<int>(std::ceil(b.y1 * sy)) + 1)};
                }
                const int g = 2 * TextureAtlas::kGutter;
                // Room is reserved for the trimmed box, not the whole picture, so empty borders
                // cost no page space.
                slots.push_back({path, b.x1 - b.x0 + g, b.y1 - b.y0 + g});
            }
            if (auto room = labels.find(group); room != labels.end())
                for (const Size& size : room->second)
                    addRoom(slots, kLabelKey, size);
        }
        atlas.planGroup(group, alternatives);
    }
}

void TextureCache::purgeUnused() {
    // A count of one means the cache is the sole holder. Unlike releaseIdle(), this drops such
    // pictures at once.
    std::erase_if(_byPath, [](const auto& entry) { return entry.second.texture.use_count() == 1; });
}

void TextureCache::releaseIdle() {
    for (auto it = _byPath.begin(); it != _byPath.end();) {
        Entry& e = it->second;
        // Counts idle calls in a row, and another holder sets the count back to zero. A picture
        // released and soon shown again is therefore not loaded twice.
        e.idleFrames = e.texture.use_count() == 1 ? e.idleFrames + 1 : 0;
        it = e.idleFrames > kIdleFrames ? _byPath.erase(it) : std::next(it);
    }
}

TextureCache& textureCache() {
    static TextureCache cache;
    return cache;
}

} // namespace eng
