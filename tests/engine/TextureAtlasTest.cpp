#include "engine/core/TextureAtlas.h"
#include "engine/core/DrawList.h"
#include "engine/core/Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using namespace eng;

namespace {

// A w × h picture whose every pixel is distinct, inside a transparent margin of `margin` pixels.
Image pattern(int w, int h, int margin, uint8_t seed) {
    Image img = Image::blank(w + 2 * margin, h + 2 * margin);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.at(x + margin, y + margin);
            p[0] = static_cast<uint8_t>(x * 7 + seed), p[1] = static_cast<uint8_t>(y * 11), p[2] = seed,
            p[3] = 255;
        }
    return img;
}

// The page as the renderer would hold it: its pixels, or transparency, with the pieces written since.
Image pageImage(Texture& t) {
    Texture& page = *t.page();
    Image img = page.image().empty() ? Image::blank(page.pixelWidth(), page.pixelHeight()) : page.image();
    for (const Texture::Piece& p : page.pieces())
        img.paste(p.x, p.y, p.pixels, p.pixels.width, p.pixels.height);
    return img;
}

// The page pixel a picture coordinate (pixel centre) maps to.
const uint8_t* pagePixel(const Image& page, Texture& t, float px, float py) {
    Rect m = t.pageMapping();
    float u = m.minX() + (px + 0.5f) / t.pixelWidth() * m.size.width;
    float v = m.minY() + (py + 0.5f) / t.pixelHeight() * m.size.height;
    return page.at(static_cast<int>(u * page.width), static_cast<int>(v * page.height));
}

} // namespace

TEST(TextureAtlas, EveryPictureKeepsItsPixelsAndSizeAtItsUvs) {
    TextureAtlas atlas;
    std::vector<std::pair<Image, std::shared_ptr<Texture>>> packed;
    for (int i = 0; i < 40; ++i) {
        Image img = pattern(20 + i * 3, 10 + (i * 5) % 37, i % 3, static_cast<uint8_t>(i));
        auto tex = atlas.pack("p" + std::to_string(i), img);
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->pixelWidth(), img.width);
        EXPECT_EQ(tex->pixelHeight(), img.height);
        packed.emplace_back(std::move(img), std::move(tex));
    }
    Image page = pageImage(*packed.front().second);
    for (auto& [img, tex] : packed) {
        ASSERT_EQ(tex->page(), packed.front().second->page()) << "forty small pictures share one page";
        Rect t = tex->trimUv();
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                float nx = (x + 0.5f) / img.width, ny = (y + 0.5f) / img.height;
                if (nx < t.minX() || nx > t.maxX() || ny < t.minY() || ny > t.maxY()) {
                    EXPECT_EQ(img.at(x, y)[3], 0) << tex->key() << " cut off a visible pixel";
                    continue;
                }
                const uint8_t* p = pagePixel(page, *tex, static_cast<float>(x), static_cast<float>(y));
                ASSERT_TRUE(std::equal(p, p + 4, img.at(x, y))) << tex->key() << " at " << x << "," << y;
            }
    }
}

TEST(TextureAtlas, EdgesAreRepeatedIntoTheGutterAndTooLargePicturesStayAlone) {
    TextureAtlas atlas;
    Image img = pattern(8, 8, 0, 9);
    auto tex = atlas.pack("edge", img);
    ASSERT_TRUE(tex);
    // Just outside the right edge reads the edge pixel, as clamping would.
    Image page = pageImage(*tex);
    const uint8_t* out = pagePixel(page, *tex, 8.0f, 3.0f);
    EXPECT_TRUE(std::equal(out, out + 4, img.at(7, 3)));
    EXPECT_FALSE(atlas.pack("big", Image::blank(atlas.maxPageSide(), 8)));
}

TEST(TextureAtlas, SlotsOfDeadPicturesAreReusedAndLabelsMoveWhenTheyGrow) {
    TextureAtlas atlas;
    auto keep = atlas.pack("keep", pattern(100, 100, 0, 1));
    auto gone = atlas.pack("gone", pattern(100, 100, 0, 2));
    Rect where = gone->pageUv();
    gone.reset();
    auto again = atlas.pack("again", pattern(100, 100, 0, 3));
    EXPECT_EQ(again->pageUv(), where);
    EXPECT_EQ(atlas.pageCount(), 1);

    again->replace(pattern(300, 40, 0, 4));
    EXPECT_EQ(again->pixelWidth(), 300);
    Image page = pageImage(*again);
    const uint8_t* p = pagePixel(page, *again, 299, 39);
    Image want = pattern(300, 40, 0, 4);
    EXPECT_TRUE(std::equal(p, p + 4, want.at(299, 39)));
    EXPECT_NE(again->pageUv(), where);
}

TEST(TextureAtlas, HolesOfDeadPicturesJoinTheFreeSpaceAroundThem) {
    // A full 100 × 100 page: a (60 × 50) and b (40 × 30) side by side at the top, d (40 × 20) under b,
    // c (100 × 50) along the bottom.
    AtlasPage page("g", 100, 100, 100);
    PixelRegion a = page.allocate(60, 50), b = page.allocate(40, 30), d = page.allocate(40, 20);
    PixelRegion c = page.allocate(100, 50);
    ASSERT_FALSE(a.empty() || b.empty() || d.empty() || c.empty());
    EXPECT_TRUE(page.allocate(1, 1).empty()) << "full";
    // a and b leave holes of different heights: together they hold a 100 × 30 strip, which neither
    // does alone, but not one 31 high (d is in the way).
    page.release(a);
    page.release(b);
    EXPECT_TRUE(page.allocate(100, 31).empty());
    PixelRegion strip = page.allocate(100, 30);
    EXPECT_FALSE(strip.empty());
    EXPECT_EQ(strip.y0, 0);
    EXPECT_EQ(page.usedPixels(), 100u * 30 + 40 * 20 + 100 * 50);
    // What is left of a is free as well, and nothing that is taken is handed out again.
    EXPECT_FALSE(page.allocate(60, 20).empty());
    EXPECT_TRUE(page.allocate(1, 1).empty());
}

TEST(TextureAtlas, QuadsAreCutToTheVisiblePartAndColourLayersBatchWithThePage) {
    auto tex = textureAtlas().pack("margin", pattern(10, 10, 5, 1));
    ASSERT_TRUE(tex);
    DrawList list;
    emitQuad(list, tex.get(), BlendMode::Normal, Affine{}, {0, 0, 20, 20}, {0, 0, 1, 1}, {});
    emitQuad(list, Texture::white().get(), BlendMode::Normal, Affine{}, {0, 0, 5, 5},
             {0.25f, 0.25f, 0.5f, 0.5f}, {});
    emitQuad(list, tex.get(), BlendMode::Normal, Affine{}, {0, 0, 20, 20}, {0, 0, 1, 1}, {255, 255, 255, 0});
    ASSERT_EQ(list.size(), 2u) << "a transparent quad draws nothing";
    const Quad& q = list.quads()[0];
    EXPECT_EQ(q.texture, tex->page());
    // One transparent pixel stays around the visible 10 × 10, so 12 of 20 pixels remain.
    EXPECT_FLOAT_EQ(q.v[0].x, 4);
    EXPECT_FLOAT_EQ(q.v[3].x, 16);
    EXPECT_EQ(list.quads()[1].texture, tex->page());
}

TEST(TextureAtlas, GroupsKeepPagesOfTheirOwnThatGrowAroundWhatTheyHold) {
    TextureAtlas atlas;
    atlas.setMaxPageSide(4096);
    auto board = atlas.pack("board", pattern(300, 300, 0, 1), "board");
    auto city = atlas.pack("city", pattern(300, 300, 0, 2), "city");
    auto loose = atlas.pack("loose", pattern(30, 30, 0, 3));
    ASSERT_TRUE(board && city && loose);
    EXPECT_NE(board->page(), city->page()) << "groups do not share pages";
    EXPECT_NE(loose->page(), board->page()) << "a picture of no group stays off the groups' pages";
    Texture* page = board->page();
    int side = page->pixelWidth();

    // Far more than the first page holds: one page that grew, every picture at its pixels.
    std::vector<std::pair<Image, std::shared_ptr<Texture>>> more;
    for (int i = 0; i < 30; ++i) {
        Image img = pattern(250, 200 + i, i % 2, static_cast<uint8_t>(10 + i));
        auto tex = atlas.pack("b" + std::to_string(i), img, "board");
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->page(), page) << "the group's page grows rather than a second one opening";
        more.emplace_back(std::move(img), std::move(tex));
    }
    EXPECT_GT(page->pixelWidth() * page->pixelHeight(), side * side);
    EXPECT_LT(page->pixelWidth() * page->pixelHeight(), 3 * 31 * 300 * 260) << "about what it holds";
    more.emplace_back(pattern(300, 300, 0, 1), board);
    Image pixels = pageImage(*board);
    for (auto& [img, tex] : more)
        for (auto [x, y] :
             {std::pair{0, 0}, {img.width - 1, img.height / 2}, {img.width / 3, img.height - 1}}) {
            if (!img.at(x, y)[3]) continue;
            const uint8_t* p = pagePixel(pixels, *tex, static_cast<float>(x), static_cast<float>(y));
            EXPECT_TRUE(std::equal(p, p + 4, img.at(x, y))) << tex->key() << " at " << x << "," << y;
        }
}

TEST(TextureAtlas, APageAFrameAlreadyDrawsFromDoesNotGrowUnderIt) {
    TextureAtlas atlas;
    atlas.setMaxPageSide(4096);
    auto first = atlas.pack("first", pattern(900, 900, 0, 1), "g");
    ASSERT_TRUE(first);
    DrawList list;
    emitQuad(list, first.get(), BlendMode::Normal, Affine{}, {0, 0, 10, 10}, {0, 0, 1, 1}, {});
    ASSERT_EQ(list.quads()[0].texture, first->page());
    int w = first->page()->pixelWidth(), h = first->page()->pixelHeight();
    Rect uv = first->pageUv();

    Texture big("big", pattern(800, 800, 0, 2));
    big.setAtlasGroup("g");
    EXPECT_FALSE(atlas.adopt(big, nullptr, &list)) << "drawn alone this frame";
    EXPECT_EQ(first->page()->pixelWidth(), w);
    EXPECT_EQ(first->page()->pixelHeight(), h);
    EXPECT_EQ(first->pageUv(), uv) << "the listed quad's coordinates still hold";
    // Between frames the same page grows and takes it.
    Texture later("later", pattern(800, 800, 0, 3));
    later.setAtlasGroup("g");
    EXPECT_TRUE(atlas.adopt(later));
    EXPECT_EQ(later.page(), first->page());
    EXPECT_EQ(atlas.pageCount(), 1);
}

TEST(TextureAtlas, APagePlannedForItsGroupTakesItsPicturesInAnyOrderWithoutGrowingOrCompacting) {
    // Sixty pictures of mixed sizes and margins, planned from the slots their pixels take.
    std::vector<Image> images;
    TextureAtlas::Slots slots;
    long area = 0;
    for (int i = 0; i < 60; ++i) {
        images.push_back(
            pattern(20 + (i * 37) % 300, 16 + (i * 53) % 330, i % 4 * 5, static_cast<uint8_t>(i)));
        Image gutter = TextureAtlas::prepare(images.back().view()).withGutter;
        slots.push_back({"g" + std::to_string(i), gutter.width, gutter.height});
        area += static_cast<long>(gutter.width) * gutter.height;
    }
    TextureAtlas::Plan plan = TextureAtlas::plan(slots, 4096);
    EXPECT_LT(static_cast<double>(plan.width) * plan.height, 1.3 * static_cast<double>(area))
        << "packed tightly";

    for (unsigned seed : {1u, 2u, 3u}) {
        TextureAtlas atlas;
        atlas.setMaxPageSide(4096);
        atlas.planGroup("g", {slots});
        std::vector<size_t> order(images.size());
        std::iota(order.begin(), order.end(), 0);
        std::mt19937 random(seed);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<std::shared_ptr<Texture>> held(images.size());
        Texture* page = nullptr;
        auto take = [&](size_t i) {
            held[i] = atlas.pack("g" + std::to_string(i), images[i], "g");
            ASSERT_TRUE(held[i]);
            if (!page) page = held[i]->page();
            EXPECT_EQ(held[i]->page(), page) << "seed " << seed << ": one page";
        };
        for (size_t i : order)
            take(i);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->pixelWidth(), plan.width);
        EXPECT_EQ(page->pixelHeight(), plan.height);
        // Most go, a label takes what room is left, and they come back in another order.
        auto label = atlas.pack("label", pattern(60, 20, 0, 1), "");
        std::shuffle(order.begin(), order.end(), random);
        for (size_t k = 0; k < 45; ++k)
            held[order[k]].reset();
        // Mostly empty on the GPU for longer than a compaction waits: it stays.
        page->gpu = {1, page->version(), page->pixelWidth(), page->pixelHeight()};
        for (int call = 0; call <= TextureAtlas::kSettleCalls + 1; ++call)
            atlas.compact();
        for (size_t k = 0; k < 45; ++k)
            take(order[44 - k]);
        EXPECT_EQ(atlas.growths(), 0) << "seed " << seed;
        EXPECT_EQ(atlas.compactions(), 0) << "seed " << seed;
        EXPECT_EQ(page->pixelWidth(), plan.width);
        page->gpu = {};
    }
}

TEST(TextureAtlas, APlanOfSeveralAlternativesSizesThePageForTheLargest) {
    TextureAtlas atlas;
    atlas.setMaxPageSide(4096);
    TextureAtlas::Slots small{{"a", 500, 500}}, large;
    for (int i = 0; i < 6; ++i)
        large.push_back({"b" + std::to_string(i), 600, 600});
    atlas.planGroup("city", {small, large});
    auto first = atlas.pack("a", pattern(496, 496, 0, 1), "city");
    ASSERT_TRUE(first);
    // Six 600-pixel slots need three columns and two rows: 2048 x 1792 in the steps pages grow by.
    EXPECT_EQ(first->page()->pixelWidth(), 2048);
    EXPECT_EQ(first->page()->pixelHeight(), 1792);
    std::vector<std::shared_ptr<Texture>> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(atlas.pack("c" + std::to_string(i), pattern(596, 596, 0, 2), "city"));
    EXPECT_EQ(atlas.growths(), 0);
    EXPECT_EQ(held.back()->page(), first->page());
}

TEST(TextureAtlas, APlannedPageOpensAtItsPlanWhicheverPictureComesFirst) {
    // The wide picture alone would open a page of twice the first side.
    TextureAtlas atlas;
    atlas.setMaxPageSide(4096);
    atlas.planGroup("menu", {{{"wide", 1304, 604}, {"tall", 204, 604}}});
    auto wide = atlas.pack("wide", pattern(1300, 600, 0, 1), "menu");
    auto tall = atlas.pack("tall", pattern(200, 600, 0, 2), "menu");
    ASSERT_TRUE(wide && tall);
    EXPECT_EQ(wide->page(), tall->page());
    EXPECT_EQ(wide->page()->pixelWidth(), 1536);
    EXPECT_EQ(wide->page()->pixelHeight(), 1280);
    EXPECT_EQ(atlas.growths(), 0);
}

TEST(TextureAtlas, AKeptGroupsPageOutlivesItsPicturesWithItsStorageAndTakesTheNextOnesInTheirPlaces) {
    TextureAtlas atlas;
    atlas.setMaxPageSide(4096);
    atlas.keepPages({"fireworks"});
    for (const char* group : {"fireworks", "popup"})
        atlas.planGroup(group, {{{"a", 304, 304}, {"b", 204, 104}}});
    auto a = atlas.pack("a", pattern(300, 300, 0, 1), "fireworks");
    auto b = atlas.pack("b", pattern(200, 100, 0, 2), "fireworks");
    auto other = atlas.pack("a", pattern(300, 300, 0, 3), "popup");
    ASSERT_TRUE(a && b && other);
    Texture* page = a->page();
    // As the renderer leaves it once the page is on the GPU.
    page->gpu = {7, page->version(), page->pixelWidth(), page->pixelHeight()};
    const Rect placeOfA = a->pageUv();
    a.reset(), b.reset(), other.reset();
    EXPECT_EQ(atlas.pageCount(), 1) << "the pop-ups' page went with its pictures, the fireworks' stayed";

    // The next game's pictures, in the other order: the same page, the same storage, the planned places.
    b = atlas.pack("b", pattern(200, 100, 0, 4), "fireworks");
    a = atlas.pack("a", pattern(300, 300, 0, 5), "fireworks");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->page(), page);
    EXPECT_EQ(b->page(), page);
    EXPECT_FALSE(page->needsStorage());
    EXPECT_EQ(a->pageUv(), placeOfA);
    EXPECT_EQ(atlas.growths(), 0);

    // A group no longer kept lets its page go with its last picture.
    atlas.keepPages({});
    page->gpu = {};
    a.reset(), b.reset();
    EXPECT_EQ(atlas.pageCount(), 0);

    // Plans made again (another frame size): the page kept for the old plan goes with it.
    atlas.keepPages({"fireworks"});
    a = atlas.pack("a", pattern(300, 300, 0, 6), "fireworks");
    ASSERT_TRUE(a);
    a.reset();
    EXPECT_EQ(atlas.pageCount(), 1);
    atlas.clearPlans();
    EXPECT_EQ(atlas.pageCount(), 0);
}
