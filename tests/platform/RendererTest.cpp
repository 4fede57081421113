/*
 * Checks the GL renderer by drawing small scenes off screen and reading pixels back, along with
 * its counters for draw calls and uploads. Most scenes go from a node tree through a draw list to
 * an image; others feed quads straight to the renderer. Further tests follow textures through
 * their life: decoding, late arrival, packing into atlas pages, upload in bands, growth and
 * compaction of pages, and deferred read-back. The renderer, texture cache and atlas are shared by
 * the tests in the process, so tests use their own group names, remove what they cached and undo
 * changed settings.
 */
#include "PlatformTestSupport.h"

#include "engine/core/PictureLoader.h"
#include "engine/core/Sprite.h"
#include "engine/core/Stage.h"
#include "engine/core/Texture.h"
#include "engine/core/TextureAtlas.h"
#include "engine/platform/Graphics.h"
#include "engine/render/RendererGraphics.h"

#include <GLES2/gl2.h>
#include <stb_image_write.h>

#include <chrono>
#include <map>
#include <thread>

using namespace eng;
using test::gl;
using test::pixelNear;

namespace {

// Gives each test a freshly reset stage and stops it before its body when the GL context could not
// be made. The renderer is not reset here, so its textures outlive a test unless their owners go.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        Stage::reset();
        ASSERT_TRUE(gl().ready());
    }
    void TearDown() override { Stage::reset(); }

    // Draws a node tree over the design rectangle `view` at `scale` pixels per unit.
    std::optional<Image> render(Node& root, Rect view, float scale = 1, Color4B clear = {0, 0, 0, 0}) {
        // The tree is visited with an identity transform and full opacity, without the stage, so
        // the root need not belong to a scene.
        DrawList list;
        root.visit(list, Affine{}, 255);
        return gl().renderToImage(list, view, scale, clear);
    }
};

// Makes a texture of one colour directly, without the texture cache, so two textures with the same
// key stay separate and nothing has to be removed afterwards.
std::shared_ptr<Texture> solid(const std::string& key, Color4B c, int w = 4, int h = 4) {
    Image img = Image::blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return std::make_shared<Texture>(key, std::move(img));
}

TEST_F(RendererTest, RedQuadIsRedWhereItIsDrawnAndNowhereElse) {
    Node root;
    auto* layer = root.addChild(ColorLayer::create({255, 0, 0, 255}, {20, 10}));
    layer->setPosition(30, 40); // design y up: rows 64-50..64-40 from the top of a 64-high image
    auto img = render(root, {0, 0, 64, 64});
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 64);
    ASSERT_EQ(img->height, 64);
    EXPECT_TRUE(pixelNear(*img, 30, 23, {255, 0, 0, 255}, 0)); // top-left pixel of the quad
    EXPECT_TRUE(pixelNear(*img, 49, 14, {255, 0, 0, 255}, 0)); // bottom-right pixel of the quad
    // One pixel outside on each side: the quad covers columns 30 to 49 and rows 14 to 23, so
    // columns 29 and 50 and rows 13 and 24 must stay clear. A tolerance of zero rules out soft
    // edges.
    EXPECT_TRUE(pixelNear(*img, 29, 18, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(pixelNear(*img, 50, 18, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(pixelNear(*img, 40, 13, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(pixelNear(*img, 40, 24, {0, 0, 0, 0}, 0));
}

TEST_F(RendererTest, ViewRectangleAndScalePlaceTheDesignArea) {
    Node root;
    root.addChild(ColorLayer::create({0, 0, 255, 255}, {10, 10}))->setPosition(100, 200);
    // The view starts at (100, 200): the layer fills the bottom-left 10×10 units, 30×30 pixels at 3×.
    auto img = render(root, {100, 200, 20, 20}, 3);
    ASSERT_TRUE(img);
    // 20 units at 3 pixels each give 60. The layer takes columns 0 to 29 and rows 30 to 59, and
    // the last two checks look one pixel beyond its right and top edges.
    EXPECT_EQ(img->width, 60);
    EXPECT_TRUE(pixelNear(*img, 0, 59, {0, 0, 255, 255}, 0));
    EXPECT_TRUE(pixelNear(*img, 29, 30, {0, 0, 255, 255}, 0));
    EXPECT_TRUE(pixelNear(*img, 30, 30, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(pixelNear(*img, 29, 29, {0, 0, 0, 0}, 0));
}

TEST_F(RendererTest, NineSliceKeepsItsCornersAndStretchesTheMiddle) {
    // 12×12 picture: 3-pixel corners red, edges green, centre blue.
    Image img = Image::blank(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            bool edgeX = x < 3 || x >= 9, edgeY = y < 3 || y >= 9;
            uint8_t* p = img.at(x, y);
            p[0] = edgeX && edgeY ? 255 : 0;
            // Unequal flags mean that the pixel lies on exactly one pair of borders, which makes
            // it an edge and not a corner.
            p[1] = edgeX != edgeY ? 255 : 0;
            p[2] = !edgeX && !edgeY ? 255 : 0;
            p[3] = 255;
        }
    Node root;
    auto* s = root.addChild(Sprite::createWithTexture(std::make_shared<Texture>("nine", std::move(img))));
    // The centre rectangle is in fractions of the picture: 0.25 of 12 is the 3-pixel border and
    // 0.5 of 12 the 6-pixel middle. At a content size of 60 by 40 the middle has to grow to 54 by
    // 34.
    s->setCenterRectNormalized({0.25f, 0.25f, 0.5f, 0.5f});
    s->setAnchorPoint({0, 0});
    s->setContentSize({60, 40});
    auto out = render(root, {0, 0, 60, 40});
    ASSERT_TRUE(out);
    const Color4B red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // Corners stay 3 pixels wide wherever they are.
    for (auto [x, y] : {std::pair{1, 1}, {58, 1}, {1, 38}, {58, 38}})
        EXPECT_TRUE(pixelNear(*out, x, y, red, 0));
    for (auto [x, y] : {std::pair{30, 1}, {30, 38}, {1, 20}, {58, 20}})
        EXPECT_TRUE(pixelNear(*out, x, y, green, 0));
    EXPECT_TRUE(pixelNear(*out, 30, 20, blue, 0));
    // Plain stretching would make the corners 15 by 10 pixels and this pixel red, so it tells
    // nine-slice drawing from simple scaling.
    EXPECT_TRUE(pixelNear(*out, 8, 8, blue, 0)); // just inside the corners
}

TEST_F(RendererTest, TintAndOpacityMultiply) {
    struct Case {
        Color3B tint;
        uint8_t opacity, parentOpacity;
        // Opacity scales the tinted colour over black: 255 at opacity 128 gives 128, and 128 at
        // opacity 128 gives 64. Two opacities of 128 multiply to about 64, not to a sum. The
        // tolerance of 2 leaves room for rounding.
        Color4B want; // over opaque black
    } cases[] = {
        {{255, 255, 255}, 255, 255, {255, 255, 255, 255}},
        {{255, 128, 0}, 255, 255, {255, 128, 0, 255}},
        {{255, 128, 0}, 128, 255, {128, 64, 0, 255}},
        {{255, 255, 255}, 128, 128, {64, 64, 64, 255}},
        {{0, 0, 0}, 255, 255, {0, 0, 0, 255}},
    };
    auto grey = solid("grey", {255, 255, 255, 255});
    for (const Case& c : cases) {
        Node root;
        // The sprite sits under a node of its own so that the parent's opacity has to reach it
        // through the tree.
        auto* parent = root.addChild(Node::create());
        parent->setOpacity(c.parentOpacity);
        auto* s = parent->addChild(Sprite::createWithTexture(grey));
        s->setAnchorPoint({0, 0});
        s->setColor(c.tint);
        s->setOpacity(c.opacity);
        auto img = render(root, {0, 0, 4, 4}, 1, {0, 0, 0, 255});
        ASSERT_TRUE(img);
        EXPECT_TRUE(pixelNear(*img, 2, 2, c.want, 2))
            << "tint " << int(c.tint.r) << "," << int(c.tint.g) << "," << int(c.tint.b) << " opacity "
            << int(c.opacity) << " parent " << int(c.parentOpacity);
    }
}

TEST_F(RendererTest, TranslucentLayersAccumulateAlphaOnATransparentTarget) {
    Node root;
    root.addChild(ColorLayer::create({0, 0, 255, 128}, {8, 8}));
    auto img = render(root, {0, 0, 8, 8});
    ASSERT_TRUE(img);
    // The colour comes back at its full 255 beside an alpha of 128, so the image holds straight
    // and not premultiplied colour.
    EXPECT_TRUE(pixelNear(*img, 4, 4, {0, 0, 255, 128}, 1));

    // Half red over half blue: coverage 0.75, colour two parts red to one part blue.
    root.addChild(ColorLayer::create({255, 0, 0, 128}, {8, 8}));
    img = render(root, {0, 0, 8, 8});
    ASSERT_TRUE(img);
    // On the byte scale the coverage of 0.75 is about 191, and the shares of two thirds and one
    // third are 170 and 85. Blending alpha with the same factors as colour would give a lower
    // coverage.
    EXPECT_TRUE(pixelNear(*img, 4, 4, {170, 0, 85, 191}, 3));
}

TEST_F(RendererTest, BatchesBreakOnlyWhenTextureOrBlendChanges) {
    auto a = solid("a", {255, 0, 0, 255}), b = solid("b", {0, 255, 0, 255});
    // A unit quad with its texture rows upside down against design y. The tests below look at the
    // counters and not at the pixels, so the vertex colour is left at its default.
    auto quad = [](Texture* t, BlendMode m) {
        Quad q{t, m, {}};
        q.v[0] = {0, 0, 0, 1, {}}, q.v[1] = {1, 0, 1, 1, {}}, q.v[2] = {0, 1, 0, 0, {}},
        q.v[3] = {1, 1, 1, 0, {}};
        return q;
    };
    // Quads must be drawn in list order, because later ones may cover earlier ones. That is why a,
    // b, a costs three calls: joining the two a quads would change what lies on top.
    struct Case {
        const char* name;
        std::vector<std::pair<Texture*, BlendMode>> quads;
        int drawCalls;
    } cases[] = {
        {"one texture",
         {{a.get(), BlendMode::Normal}, {a.get(), BlendMode::Normal}, {a.get(), BlendMode::Normal}},
         1},
        {"alternating",
         {{a.get(), BlendMode::Normal}, {b.get(), BlendMode::Normal}, {a.get(), BlendMode::Normal}},
         3},
        {"runs",
         {{a.get(), BlendMode::Normal}, {a.get(), BlendMode::Normal}, {b.get(), BlendMode::Normal}},
         2},
        {"blend",
         {{a.get(), BlendMode::Normal}, {a.get(), BlendMode::Additive}, {a.get(), BlendMode::Additive}},
         2},
    };
    for (const Case& c : cases) {
        DrawList list;
        for (auto [t, m] : c.quads)
            list.add(quad(t, m));
        // The counters are read per frame, so each case begins its own; otherwise the three quads
        // of the previous case would be counted in.
        gl().beginFrame(0, 0, 16, 16, {0, 0, 0, 255});
        gl().draw(list, {0, 0, 16, 16});
        EXPECT_EQ(gl().stats().drawCalls, c.drawCalls) << c.name;
        EXPECT_EQ(gl().stats().quads, 3) << c.name;
        EXPECT_EQ(gl().stats().vertices, 12) << c.name;
    }
    // A thousand quads of one picture are one draw call with one bind.
    DrawList many;
    for (int i = 0; i < 1000; ++i)
        many.add(quad(b.get(), BlendMode::Normal));
    gl().beginFrame(0, 0, 16, 16, {0, 0, 0, 255});
    gl().draw(many, {0, 0, 16, 16});
    EXPECT_EQ(gl().stats().drawCalls, 1);
    EXPECT_EQ(gl().stats().textureBinds, 1);
    EXPECT_EQ(gl().stats().vertices, 4000);
}

// A picture whose file has no alpha is drawn without blending: the same pixels while it is fully
// opaque, and blended again when it fades or when what follows it is translucent.
TEST_F(RendererTest, PicturesWithoutAlphaDrawTheSameWithoutBlending) {
    test::ScratchDir dir;
    // Writes a 4 by 4 PNG with the given number of channels and loads it through the cache. Green
    // is 200, and so is alpha where there is a fourth channel, which leaves red and blue at 0.
    auto write = [&](const std::string& name, int channels) {
        std::vector<uint8_t> px;
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < channels; ++c)
                px.push_back(c == 1 || c == 3 ? 200 : 0);
        std::string png;
        // The callback appends, since the writer may hand over the PNG in more than one piece.
        stbi_write_png_to_func(
            [](void* out, void* data, int size) {
                static_cast<std::string*>(out)->append(static_cast<char*>(data), size);
            },
            &png, 4, 4, channels, px.data(), 4 * channels);
        EXPECT_TRUE(files().writeFileAtomic(dir.file(name), png));
        return textureCache().load(dir.file(name));
    };
    // Pictures of their own, as large ones are (an atlas page is never opaque).
    textureCache().setPacking(false);
    auto rgb = write("rgb.png", 3), rgba = write("rgba.png", 4);
    // Packing is a setting of the shared cache, so it goes back on as soon as the two pictures are
    // loaded.
    textureCache().setPacking(true);
    ASSERT_TRUE(rgb && rgba);
    rgb->image(), rgba->image();
    ASSERT_FALSE(rgb->isPacked());
    EXPECT_TRUE(rgb->isOpaque());
    EXPECT_FALSE(rgba->isOpaque()) << "an alpha channel may hide transparent pixels";

    struct Case {
        const char* name;
        uint8_t opacity;
        bool translucentAbove;
        // Worked for the last two: at opacity 128 about half of the red 255 stays, 127, beside
        // half of the green 200, 100. With the blue layer on top, green is halved to 100 and blue
        // comes to about 127. Both depend on blending being on again.
        Color4B want; // over red
    } cases[] = {
        {"opaque", 255, false, {0, 200, 0, 255}},
        {"faded", 128, false, {127, 100, 0, 255}},
        {"translucent layer above", 255, true, {0, 100, 127, 255}},
    };
    for (const Case& c : cases) {
        Node root;
        root.addChild(ColorLayer::create({255, 0, 0, 255}, {4, 4}));
        auto* s = root.addChild(Sprite::createWithTexture(rgb));
        s->setAnchorPoint({0, 0});
        s->setOpacity(c.opacity);
        if (c.translucentAbove) root.addChild(ColorLayer::create({0, 0, 255, 128}, {4, 4}));
        // The red layer covers the whole frame, so the clear colour must not show in either run,
        // and alpha must end at 255 even from a transparent start.
        for (Color4B clear : {Color4B{0, 0, 0, 0}, Color4B{0, 0, 0, 255}}) {
            auto img = render(root, {0, 0, 4, 4}, 1, clear);
            ASSERT_TRUE(img);
            EXPECT_TRUE(pixelNear(*img, 2, 2, c.want, 2)) << c.name << ", clear alpha " << int(clear.a);
        }
    }
    // The cache is keyed by path and outlives the scratch directory, so the entries are dropped by
    // hand.
    textureCache().remove(dir.file("rgb.png"));
    textureCache().remove(dir.file("rgba.png"));
}

TEST_F(RendererTest, TexturesUploadLazilyFollowTheirVersionAndAreDeletedWithTheTexture) {
    auto tex = solid("lazy", {255, 0, 0, 255});
    Node root;
    auto* s = root.addChild(Sprite::createWithTexture(tex));
    s->setAnchorPoint({0, 0});
    EXPECT_EQ(tex->gpu.id, 0u);
    auto img = render(root, {0, 0, 4, 4});
    ASSERT_TRUE(img);
    uint32_t id = tex->gpu.id;
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(pixelNear(*img, 1, 1, {255, 0, 0, 255}, 0));
    EXPECT_TRUE(tex->image().empty()) << "the CPU copy is let go once the GPU has it";

    // New pixels reach the GPU on the next draw.
    Image green = Image::blank(4, 4);
    // Four bytes per pixel: offset 1 is green and offset 3 is alpha, while red and blue stay 0
    // from the blank image.
    for (size_t i = 0; i < green.pixels.size(); i += 4)
        green.pixels[i + 1] = green.pixels[i + 3] = 255;
    tex->replace(std::move(green));
    img = render(root, {0, 0, 4, 4});
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixelNear(*img, 1, 1, {0, 255, 0, 255}, 0));
    // A replacement of the same size reuses the GL texture, so its name stays the same.
    EXPECT_EQ(tex->gpu.id, id);

    EXPECT_TRUE(glIsTexture(id));
    // The sprite shares ownership of the texture, and a removed node lives on until the stage is
    // reset. All three steps are needed before the last reference goes and the GL texture can be
    // deleted.
    root.removeAllChildren();
    Stage::reset(); // destroys removed nodes
    tex.reset();
    EXPECT_FALSE(glIsTexture(id));
}

TEST_F(RendererTest, APictureKeepingOnlyItsShownRowsDrawsThemAsTheWholePictureDoes) {
    // 6 × 20, every row its own colour, so filtering across an edge of the kept rows would show.
    auto rows = [] {
        Image img = Image::blank(6, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 6; ++x) {
                uint8_t* p = img.at(x, y);
                // Stays within a byte for all 20 rows: the last row has 19 * 13 = 247 and 255 - 19
                // * 11 = 46. Blue alternates between 0 and 255, so mixing in a wrong neighbour
                // changes it strongly.
                p[0] = static_cast<uint8_t>(y * 13), p[1] = static_cast<uint8_t>(255 - y * 11);
                p[2] = y % 2 ? 255 : 0, p[3] = 255;
            }
        return img;
    };
    auto whole = std::make_shared<Texture>("whole", rows());
    auto band = std::make_shared<Texture>("band", rows());
    band->keepRows(0.25f, 0.625f); // rows 5 to 12.5 show; 3 to 15 are kept
    EXPECT_EQ(band->firstRow(), 3);
    // From row 3 up to but not including row 15 is 12 rows. The rows beyond the shown ones are
    // there for filtering to read at the edges.
    EXPECT_EQ(band->rowCount(), 12);

    auto draw = [&](const std::shared_ptr<Texture>& tex, Rect view, float scale) {
        Node root;
        root.addChild(Sprite::createWithTexture(tex))->setAnchorPoint({0, 0});
        return render(root, view, scale);
    };
    // The shown rows (design y up: picture rows 5..12.5 are y 7.5..15) at sharpnesses that filter
    // across rows, and a part of them.
    for (auto [view, scale] : {std::pair{Rect{0, 7.5f, 6, 7.5f}, 1.0f},
                               {Rect{0, 7.5f, 6, 7.5f}, 2.7f},
                               {Rect{0, 7.5f, 6, 7.5f}, 0.6f},
                               {Rect{0, 8, 6, 6}, 3.0f}}) {
        auto want = draw(whole, view, scale), got = draw(band, view, scale);
        ASSERT_TRUE(want && got);
        // The largest difference in any channel counts, not an average, because a fault at an edge
        // of the kept rows would touch just a few pixels.
        int worst = 0;
        for (size_t i = 0; i < want->pixels.size(); ++i)
            worst = std::max(worst, std::abs(want->pixels[i] - got->pixels[i]));
        EXPECT_LE(worst, 1) << "view from y " << view.minY() << " at " << scale;
    }
    // The GPU holds the kept rows alone, and nothing is drawn beyond them.
    EXPECT_EQ(band->gpu.height, 12);
    auto all = draw(band, {0, 0, 6, 20}, 1);
    ASSERT_TRUE(all);
    // Rows 1 and 18 lie outside the kept 3 to 15 and stay clear. Row 9 lies inside and has its own
    // colour: 9 * 13 = 117, 255 - 9 * 11 = 156, and full blue because 9 is odd.
    EXPECT_TRUE(pixelNear(*all, 3, 1, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(pixelNear(*all, 3, 18, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(pixelNear(*all, 3, 9, {117, 156, 255, 255}, 1));

    // Rows kept past either end stop there; once uploaded, a texture keeps what the GPU has.
    auto edges = std::make_shared<Texture>("edges", rows());
    edges->keepRows(0, 1);
    EXPECT_EQ(edges->firstRow(), 0);
    EXPECT_EQ(edges->rowCount(), 20);
    EXPECT_FALSE(edges->isTrimmed());
    band->keepRows(0, 0.2f);
    EXPECT_EQ(band->firstRow(), 3);
}

TEST_F(RendererTest, AtlasPagesTakeNewPiecesAfterTheirFirstUploadAndKeepNoCopy) {
    auto red = solid("red", {255, 0, 0, 255});
    auto blue = solid("blue", {0, 0, 255, 255});
    // The textures are made outside the atlas and join it when first used, which is why the packed
    // state is checked after the render.
    red->setPackOnUse(true);
    blue->setPackOnUse(true);
    Node root;
    auto* a = root.addChild(Sprite::createWithTexture(red));
    auto* b = root.addChild(Sprite::createWithTexture(blue));
    a->setAnchorPoint({0, 0});
    b->setAnchorPoint({0, 0});
    b->setPosition({4, 0});
    auto img = render(root, {0, 0, 8, 4});
    ASSERT_TRUE(img);
    ASSERT_TRUE(red->isPacked() && blue->isPacked());
    ASSERT_EQ(red->page(), blue->page());
    EXPECT_TRUE(pixelNear(*img, 1, 1, {255, 0, 0, 255}, 0));
    EXPECT_TRUE(pixelNear(*img, 5, 1, {0, 0, 255, 255}, 0));
    // Neither a CPU copy of the page nor a waiting piece remains, so the later update has to
    // change the GPU texture in place.
    EXPECT_TRUE(red->page()->image().empty() && red->page()->pieces().empty());

    // New pixels for one picture reach the page already on the GPU; the other keeps its own.
    red->replace(solid("g", {0, 255, 0, 255})->image());
    img = render(root, {0, 0, 8, 4});
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixelNear(*img, 1, 1, {0, 255, 0, 255}, 0));
    EXPECT_TRUE(pixelNear(*img, 5, 1, {0, 0, 255, 255}, 0));
    EXPECT_TRUE(red->page()->pieces().empty());
}

TEST_F(RendererTest, PicturesDrawnBeforeTheyAreReadyAreDecodedAtOnceAndDamagedOnesDrawNothing) {
    test::ScratchDir dir;
    std::string png = encodePng(solid("file", {255, 0, 0, 255}, 6, 6)->image());
    std::string damaged = png;
    // The chunks stay whole but the compressed pixels are zeros: only decoding finds out.
    size_t idat = damaged.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // A PNG chunk is a four-byte big-endian length, a four-byte type and then the data. The two
    // bytes before the type are the low half of the length, enough for a picture this small, and
    // the data starts four bytes after the start of the type.
    size_t len = static_cast<uint8_t>(damaged[idat - 2]) << 8 | static_cast<uint8_t>(damaged[idat - 1]);
    std::fill_n(damaged.begin() + static_cast<long>(idat + 4), len, '\0');
    ASSERT_TRUE(files().writeFileAtomic(dir.file("good.png"), png));
    ASSERT_TRUE(files().writeFileAtomic(dir.file("bad.png"), damaged));

    test::LogCatcher log;
    auto good = textureCache().load(dir.file("good.png"));
    auto bad = textureCache().load(dir.file("bad.png"));
    ASSERT_TRUE(good && bad) << "both headers are sound";
    EXPECT_TRUE(good->isEncoded() && bad->isEncoded());
    EXPECT_EQ(bad->pixelWidth(), 6);
    // Loading reads the size from the header without decoding the pixels, so the damage has not
    // been noticed yet and nothing may be logged.
    EXPECT_FALSE(log.contains("bad.png"));

    Node root;
    auto* a = root.addChild(Sprite::createWithTexture(good));
    auto* b = root.addChild(Sprite::createWithTexture(bad));
    a->setAnchorPoint({0, 0});
    b->setAnchorPoint({0, 0});
    b->setPosition({6, 0});
    // Drawing forces the decoding. The good picture appears in this same frame, while the damaged
    // one leaves its place empty and is named in the log.
    auto img = render(root, {0, 0, 12, 6});
    ASSERT_TRUE(img);
    EXPECT_FALSE(good->isEncoded());
    EXPECT_TRUE(pixelNear(*img, 2, 2, {255, 0, 0, 255}, 0));
    EXPECT_TRUE(pixelNear(*img, 8, 2, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(log.contains("bad.png"));
    textureCache().remove(dir.file("good.png"));
    textureCache().remove(dir.file("bad.png"));
}

// Files whose listed pictures are still on their way: announced with a size, unreadable until they
// arrive.
class ArrivingFiles : public Files {
public:
    std::optional<std::string> readFile(const std::string& path, size_t maxBytes,
                                        ReadFailure* failure) override {
        // An announced path reads as absent even if the file is already on disk. Taking it out of
        // the map is what makes it arrive.
        if (announced.count(path)) return std::nullopt;
        return Files::readFile(path, maxBytes, failure);
    }
    // Announced pictures count as existing although they cannot be read yet, so callers can tell
    // late files from missing ones.
    bool fileExists(const std::string& path) override {
        return announced.count(path) || Files::fileExists(path);
    }
    std::optional<ImageSize> arrivingPicture(const std::string& path) override {
        auto it = announced.find(path);
        if (it == announced.end()) return std::nullopt;
        return it->second;
    }
    // Keyed by the full path, with the promised size as value. The test changes it directly to
    // steer the arrival.
    std::map<std::string, ImageSize> announced;
};

TEST_F(RendererTest, PictureOnItsWayIsLaidOutAtItsSizeDrawsNothingAndShowsOnceItArrives) {
    test::ScratchDir dir;
    auto owned = std::make_unique<ArrivingFiles>();
    // Ownership moves to the engine in the next line, so this reference is the test's way to reach
    // the object. It is valid until the files are replaced at the end.
    ArrivingFiles& arriving = *owned;
    setFiles(std::move(owned));
    std::string late = dir.file("late.png"), wrong = dir.file("wrong.png");
    arriving.announced[late] = {6, 6};
    arriving.announced[wrong] = {6, 6};
    ASSERT_FALSE(textureCache().takeArrivals()) << "nothing has come";

    auto tex = textureCache().load(late);
    auto odd = textureCache().load(wrong);
    ASSERT_TRUE(tex && odd);
    EXPECT_TRUE(tex->isArriving());
    Node root;
    auto* sprite = root.addChild(Sprite::createWithTexture(tex));
    // The width comes from the announcement, as no pixel has been read; layout can go on before
    // the picture is there.
    EXPECT_EQ(sprite->contentSize().width, 6);
    sprite->setAnchorPoint({0, 0});
    auto* other = root.addChild(Sprite::createWithTexture(odd));
    other->setAnchorPoint({0, 0});
    other->setPosition({6, 0});
    // The counter is static and runs on through the whole process, so the check is on the
    // increase: two sprites, two skipped quads.
    uint64_t skipped = TextureCache::arrivingQuadsSkipped;
    auto img = render(root, {0, 0, 12, 6});
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixelNear(*img, 2, 2, {0, 0, 0, 0}, 0));
    EXPECT_EQ(TextureCache::arrivingQuadsSkipped, skipped + 2);
    EXPECT_TRUE(TextureCache::arrivingPicturesSkipped.count(late));

    // The files come; one is not the size it was announced at and stays empty, with a line saying so.
    ASSERT_TRUE(Files().writeFileAtomic(late, encodePng(solid("late", {255, 0, 0, 255}, 6, 6)->image())));
    // This picture is 5 pixels wide where 6 were announced, which is the mismatch the cache has to
    // refuse.
    ASSERT_TRUE(Files().writeFileAtomic(wrong, encodePng(solid("wrong", {0, 0, 255, 255}, 5, 6)->image())));
    // Cleared after both files are written, so the cache finds complete files when it next looks
    // for arrivals.
    arriving.announced.clear();
    test::LogCatcher log;
    EXPECT_TRUE(textureCache().takeArrivals());
    EXPECT_FALSE(tex->isArriving());
    EXPECT_TRUE(log.contains("wrong.png"));
    img = render(root, {0, 0, 12, 6});
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixelNear(*img, 2, 2, {255, 0, 0, 255}, 0));
    EXPECT_TRUE(pixelNear(*img, 8, 2, {0, 0, 0, 0}, 0));
    EXPECT_FALSE(textureCache().takeArrivals()) << "each arrival is taken once";

    textureCache().remove(late);
    textureCache().remove(wrong);
    // Puts the ordinary file access back for later tests and destroys the object that the
    // reference above points to.
    setFiles(std::make_unique<Files>());
}

TEST_F(RendererTest, PicturesFromFilesAreReadyBeforeTheFrameThatFirstShowsThem) {
    // Pages earlier tests left in the atlas may still have pixels to send: send them first, so that
    // what this test counts is its own.
    for (int i = 0; i < 16; ++i) {
        gl().beginFrame(0, 0, 16, 16, {0, 0, 0, 255});
        gl().uploadAhead();
    }
    test::ScratchDir dir;
    // Puts pictures from this directory into an atlas group of their own, so the three share a
    // page that other tests do not fill.
    textureCache().setAtlasGroups({{dir.path().string(), "ahead"}});
    const Color4B colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    std::vector<std::shared_ptr<Texture>> pictures;
    for (int i = 0; i < 3; ++i) {
        std::string file = dir.file("p" + std::to_string(i) + ".png");
        ASSERT_TRUE(files().writeFileAtomic(file, encodePng(solid("p", colours[i], 40, 30)->image())));
        pictures.push_back(textureCache().load(file));
        ASSERT_TRUE(pictures.back());
    }
    // The frames go on without them: the workers decode, the steps take them into their page and the
    // renderer sends the page after a frame that does not draw it.
    Node other;
    other.addChild(ColorLayer::create({9, 9, 9, 255}, {4, 4}));
    // Decoding happens on worker threads, and stepping the stage lets finished pictures in. The
    // loop gives up after 1000 rounds of at least 2 milliseconds each, so a stuck loader leads to
    // failed checks instead of a hang.
    for (int i = 0; i < 1000 && pictureLoader().pending() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stage().step(1.0 / 60);
    }
    ASSERT_TRUE(render(other, {0, 0, 4, 4}));
    // A frame makes the page (its storage alone, which the driver clears), the next sends its pieces.
    gl().uploadAhead();
    // The page already has a GL name, but no pixels were sent and the picture does not count as
    // being on the GPU. Having storage is not the same as being ready to draw.
    EXPECT_NE(pictures[0]->page()->gpu.id, 0u);
    EXPECT_EQ(gl().stats().uploadedPixels, 0);
    EXPECT_FALSE(pictures[0]->isOnGpu());
    gl().uploadAhead();
    for (auto& p : pictures) {
        EXPECT_FALSE(p->isEncoded());
        ASSERT_TRUE(p->isPacked());
        EXPECT_EQ(p->page(), pictures[0]->page()) << "one group, one page";
    }
    Texture* page = pictures[0]->page();
    EXPECT_NE(page->gpu.id, 0u);
    // Equal versions mean that the GPU has the latest content of the page and a draw has nothing
    // left to send.
    EXPECT_EQ(page->gpu.version, page->version()) << "uploaded before anything drew from it";

    Node root;
    for (int i = 0; i < 3; ++i) {
        auto* s = root.addChild(Sprite::createWithTexture(pictures[static_cast<size_t>(i)]));
        s->setAnchorPoint({0, 0});
        s->setPosition(40.0f * static_cast<float>(i), 0);
    }
    DrawList list;
    root.visit(list, Affine{}, 255);
    // Draws by hand instead of through the fixture's helper, so the counters can be read for this
    // frame before the image is rendered for the colour checks.
    gl().beginFrame(0, 0, 16, 16, {0, 0, 0, 255});
    gl().draw(list, {0, 0, 120, 30});
    EXPECT_EQ(gl().stats().uploadedPixels, 0) << "the first frame that shows them has nothing to send";
    EXPECT_EQ(gl().stats().drawCalls, 1);
    auto img = gl().renderToImage(list, {0, 0, 120, 30}, 1);
    ASSERT_TRUE(img);
    // Each picture is 40 by 30, so the samples at columns 20, 60 and 100 in row 15 are their
    // centres.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pixelNear(*img, 40 * i + 20, 15, colours[i], 0)) << i;
    for (int i = 0; i < 3; ++i)
        textureCache().remove(dir.file("p" + std::to_string(i) + ".png"));
    // The groups belong to the shared cache, so the empty list keeps this directory out of later
    // tests.
    textureCache().setAtlasGroups({});
}

// The pictures side by side, each a square of `side` units, from the origin.
DrawList inARow(const std::vector<std::shared_ptr<Texture>>& shown, float side) {
    // Quads are emitted straight into the list, without nodes, and each one shows its whole
    // picture. The view has to be as wide as the side times the number of pictures for all of them
    // to be seen.
    DrawList list;
    float x = 0;
    for (auto& t : shown) {
        emitQuad(list, t.get(), BlendMode::Normal, Affine{}, {x, 0, side, side}, {0, 0, 1, 1},
                 {255, 255, 255, 255});
        x += side;
    }
    return list;
}

TEST_F(RendererTest, AnAtlasPageThatGrowsKeepsWhatTheGpuHas) {
    auto red = textureAtlas().pack("red", solid("red", {255, 0, 0, 255}, 600, 600)->image(), "grow");
    ASSERT_TRUE(red);
    auto draw = [&](const std::vector<std::shared_ptr<Texture>>& shown) {
        // At a scale of 0.1 each 600-unit picture becomes 60 pixels wide, so the samples at
        // columns 30 and 90 below fall in the centres of the first and second.
        return gl().renderToImage(inARow(shown, 600), {0, 0, 600.0f * static_cast<float>(shown.size()), 600},
                                  0.1f);
    };
    ASSERT_TRUE(draw({red}));
    // Holds the area of the page in pixels, not the length of a side, so growth in either
    // direction shows.
    int side = red->page()->pixelWidth() * red->page()->pixelHeight();
    // Its pixels now live only on the GPU; more pictures make the page grow around them.
    std::vector<std::shared_ptr<Texture>> more;
    // Five pictures of 600 by 600 need at least 1.8 million pixels, which is meant to outgrow the
    // page that was made for one.
    for (int i = 0; i < 4; ++i)
        more.push_back(
            textureAtlas().pack("blue", solid("blue", {0, 0, 255, 255}, 600, 600)->image(), "grow"));
    // The same page object must still hold both pictures. A second page would pass the colour
    // checks without any growth having taken place.
    ASSERT_EQ(more.back()->page(), red->page());
    ASSERT_GT(red->page()->pixelWidth() * red->page()->pixelHeight(), side);
    auto img = draw({red, more.back()});
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixelNear(*img, 30, 30, {255, 0, 0, 255}, 0)) << "copied over when the page grew";
    EXPECT_TRUE(pixelNear(*img, 90, 30, {0, 0, 255, 255}, 0));
}

// A frame sends only what its own pictures need; the rest goes up ahead, a large piece in bands of
// rows within the frame's budget, and each picture is whole on the GPU before it counts as ready.
TEST_F(RendererTest, PiecesNoPictureOfTheFrameNeedsGoUpAheadInBandsWithinTheBudget) {
    const Color4B cyan{0, 255, 255, 255}, magenta{255, 0, 255, 255}, yellow{255, 255, 0, 255};
    auto red = textureAtlas().pack("red", solid("red", {255, 0, 0, 255}, 100, 100)->image(), "bands");
    auto green = textureAtlas().pack("green", solid("green", {0, 255, 0, 255}, 800, 800)->image(), "bands");
    auto blue = textureAtlas().pack("blue", solid("blue", {0, 0, 255, 255}, 800, 800)->image(), "bands");
    ASSERT_EQ(green->page(), red->page());
    ASSERT_EQ(blue->page(), red->page());
    auto list = [](const std::vector<std::shared_ptr<Texture>>& shown) { return inARow(shown, 100); };
    // Draws one frame and returns how many pixels it sent to the GPU; beginning the frame first
    // keeps earlier uploads out of the number.
    auto draw = [&](const std::vector<std::shared_ptr<Texture>>& shown) {
        gl().beginFrame(0, 0, 16, 16, {0, 0, 0, 255});
        gl().draw(list(shown), {0, 0, 100.0f * static_cast<float>(shown.size()), 100});
        return gl().stats().uploadedPixels;
    };
    ASSERT_GT(draw({red}), 0);
    // The first draw takes up all three pictures although it shows red alone. The cases below
    // depend on that: from here on, just replaced pixels are waiting.
    ASSERT_TRUE(red->isOnGpu() && green->isOnGpu() && blue->isOnGpu());

    // New pixels for the large two, in their slots of the page as it is.
    green->replace(solid("c", cyan, 800, 800)->image());
    blue->replace(solid("m", magenta, 800, 800)->image());
    EXPECT_FALSE(green->isOnGpu());
    EXPECT_EQ(draw({red}), 0) << "nothing the frame draws from waits";

    gl().beginFrame(0, 0, 16, 16, {0, 0, 0, 255});
    gl().uploadAhead();
    // The budget is 1048576 pixels, and an upload stops at a whole row, hence the slack of one row
    // either way. With pieces of 802 by 802, green takes 643204 and leaves 405372, enough for
    // about 505 rows of blue; the other 297 wait for the next frame.
    const int budget = 1 << 20, row = 802;
    EXPECT_LE(gl().stats().uploadedPixels, budget + row);
    EXPECT_GT(gl().stats().uploadedPixels, budget - row);
    EXPECT_TRUE(green->isOnGpu());
    EXPECT_FALSE(blue->isOnGpu()) << "the top of it only";
    ASSERT_FALSE(red->page()->pieces().empty());
    // The count of rows sent marks where the next frame goes on, so a piece split over frames is
    // not started again from its top.
    EXPECT_GT(red->page()->pieces().front().rowsSent, 0);
    gl().beginFrame(0, 0, 16, 16, {0, 0, 0, 255});
    gl().uploadAhead();
    EXPECT_TRUE(blue->isOnGpu());
    // Both large pictures are shown for the first time since the change, and the frame has nothing
    // left to send for them.
    EXPECT_EQ(draw({green, blue}), 0);
    auto img = gl().renderToImage(list({green, blue}), {0, 0, 200, 100}, 1);
    ASSERT_TRUE(img);
    // Samples near the top, in the middle and near the bottom, because blue went up in more than
    // one band and a misplaced band would show in one of these rows.
    for (int y : {2, 50, 97}) {
        EXPECT_TRUE(pixelNear(*img, 50, y, cyan, 0)) << y;
        EXPECT_TRUE(pixelNear(*img, 150, y, magenta, 0)) << "every band in place: " << y;
    }

    // A picture drawn before its piece went up is sent in that frame.
    red->replace(solid("y", yellow, 100, 100)->image());
    // No upload ahead ran after the replacement, so the draw itself has to send the piece before
    // it uses it.
    EXPECT_GT(draw({red}), 0);
    EXPECT_TRUE(red->isOnGpu());
    img = gl().renderToImage(list({red}), {0, 0, 100, 100}, 1);
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixelNear(*img, 50, 50, yellow, 0));
}

TEST_F(RendererTest, AMostlyEmptyPageMovesWhatItHoldsIntoASmallerOneOnTheGpu) {
    std::vector<std::shared_ptr<Texture>> shown;
    // Red rises by 40 per picture, so the last one, which is kept, has 5 * 40 = 200. That value
    // tells it from the other five after the move.
    for (int i = 0; i < 6; ++i)
        shown.push_back(textureAtlas().pack(
            "p", solid("p", {static_cast<uint8_t>(40 * i), 0, 255, 255}, 600, 600)->image(), "compact"));
    DrawList list;
    for (auto& t : shown)
        emitQuad(list, t.get(), BlendMode::Normal, Affine{}, {0, 0, 600, 600}, {0, 0, 1, 1},
                 {255, 255, 255, 255});
    // Drawing brings the page to the GPU, so the later move has to copy there. The quads lie on
    // top of each other, as nothing is read from this frame.
    gl().beginFrame(0, 0, 16, 16, {0, 0, 0, 255});
    gl().draw(list, {0, 0, 600, 600});
    Texture* big = shown.back()->page();
    // Measured now because the old page may be gone after the move; from then on its pointer is
    // compared and not followed.
    int bigArea = big->pixelWidth() * big->pixelHeight();
    std::shared_ptr<Texture> kept = shown.back();
    // Drops the last references to the first five pictures, which leaves one used slot out of six
    // in the page.
    shown.clear();

    // Mostly empty for a while: only then does it move.
    for (int i = 0; i < TextureAtlas::kSettleCalls; ++i)
        textureAtlas().compact();
    EXPECT_EQ(kept->page(), big);
    // One call more than the settling count starts the move. The wait keeps a page that is empty
    // for a short time from being copied back and forth.
    textureAtlas().compact();
    ASSERT_NE(kept->page(), big);
    EXPECT_LT(kept->page()->pixelWidth() * kept->page()->pixelHeight(), bigArea / 2);
    DrawList again;
    emitQuad(again, kept.get(), BlendMode::Normal, Affine{}, {0, 0, 600, 600}, {0, 0, 1, 1},
             {255, 255, 255, 255});
    auto img = gl().renderToImage(again, {0, 0, 600, 600}, 0.1f);
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixelNear(*img, 30, 30, {200, 0, 255, 255}, 0)) << "copied over from the old page";
}

TEST_F(RendererTest, NodeSnapshotCropsToWhatItDrawsAndRoundTripsThroughPngWithAlpha) {
    Node root;
    auto* city = root.addChild(Node::create());
    city->setPosition(100, 50);
    city->addChild(ColorLayer::create({255, 255, 255, 255}, {30, 20}));
    auto* half = city->addChild(ColorLayer::create({0, 128, 255, 128}, {10, 10}));
    half->setPosition(20, 10);
    for (float scale : {1.0f, 2.0f}) {
        // The image covers what the node draws and not its place in the parent, so the offset of
        // 100, 50 adds no margin. The half-transparent layer ends at 30, 20 and does not widen it.
        auto img = gl().renderNode(*city, scale);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, static_cast<int>(30 * scale));
        EXPECT_EQ(img->height, static_cast<int>(20 * scale));
    }
    // A translucent child over nothing keeps its alpha.
    auto* lone = root.addChild(ColorLayer::create({0, 128, 255, 128}, {10, 10}));
    test::ScratchDir dir;
    RendererGraphics graphics(gl());
    ASSERT_TRUE(graphics.saveNodeAsPng(*lone, dir.file("lone.png")));
    auto data = files().readFile(dir.file("lone.png"));
    ASSERT_TRUE(data);
    auto back = decodeImage(*data, "lone.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 10);
    EXPECT_TRUE(pixelNear(*back, 5, 5, {0, 128, 255, 128}, 1));
    // The saved picture equals a render at scale 1 byte for byte, so neither the PNG step nor the
    // translucent alpha loses anything.
    EXPECT_EQ(back->pixels, gl().renderNode(*lone, 1)->pixels);

    // The failures below are expected, and the catcher keeps their log lines out of the test
    // output.
    test::LogCatcher quiet;
    EXPECT_FALSE(graphics.saveNodeAsPng(*lone, dir.file("missing/dir/x.png")));
    Node empty;
    // A node that draws nothing has no area to crop to, so saving reports failure and must not
    // leave a file behind.
    EXPECT_FALSE(graphics.saveNodeAsPng(empty, dir.file("empty.png")));
    EXPECT_FALSE(files().fileExists(dir.file("empty.png")));
}

// Drawn in one frame, read back in later ones a band at a time: the picture is the node as it was
// when drawn, the same as a read-back at once, whatever is drawn in between.
TEST_F(RendererTest, ACaptureReadBackLaterShowsTheNodeAsItWasDrawn) {
    Node root;
    auto* city = root.addChild(Node::create());
    city->addChild(ColorLayer::create({255, 255, 255, 255}, {30, 20}));
    auto* half = city->addChild(ColorLayer::create({0, 128, 255, 128}, {10, 10}));
    half->setPosition(20, 10);
    // The expected picture is read back at once, before the loop below starts to change the colour
    // of the layer.
    const Image now = *gl().renderNode(*city, 2);

    RendererGraphics graphics(gl());
    auto capture = graphics.captureNode(*city, 2);
    ASSERT_TRUE(capture);
    ASSERT_EQ(capture.width, now.width);
    ASSERT_EQ(capture.height, now.height);
    // Bands from the top, each bottom up as GL reads it, put back in GL's order; the screen drawn over
    // and the node changed between two bands.
    Image gl = Image::blank(capture.width, capture.height);
    const size_t stride = static_cast<size_t>(gl.width) * 4;
    int given = 0;
    for (int band = 0;; ++band) {
        // The colour differs for every band, so a capture that drew the node again, or read from
        // the screen, could not match the expected picture.
        half->setColor({255, 0, static_cast<uint8_t>(band)});
        ASSERT_TRUE(render(root, {0, 0, 64, 64}, 1, {9, 9, 9, 255}));
        auto rows = capture.read(15);
        if (!rows) break;
        ASSERT_TRUE(rows->raw);
        const int n = rows->image.height;
        // Checked before the copy, because the target offset would otherwise fall before the start
        // of the image.
        ASSERT_LE(given + n, gl.height);
        // Bands come from the top of the picture, while GL's order has the bottom row first, so
        // they fill the image from its end. In a 40-row image a first band of 15 rows starts at
        // row 25 and a second one at row 10.
        std::copy(rows->image.pixels.begin(), rows->image.pixels.end(),
                  gl.pixels.begin() + static_cast<std::ptrdiff_t>((gl.height - given - n) * stride));
        given += n;
    }
    EXPECT_EQ(given, now.height);
    // The assembled image is still in GL's raw form, and this step turns it into the form that the
    // direct render returns. Comparing before it would fail even with every band in place.
    EXPECT_EQ(finishReadBack(std::move(gl)).pixels, now.pixels);
    EXPECT_FALSE(capture.read(15));
}

TEST_F(RendererTest, OversizedTargetsFailInsteadOfCrashing) {
    test::LogCatcher log;
    Node root;
    root.addChild(ColorLayer::create({255, 255, 255, 255}, {10, 10}));
    // One target is far too wide and the other has no width. Both must come back empty, and the
    // reason must be logged.
    EXPECT_FALSE(render(root, {0, 0, 100000, 10}));
    EXPECT_FALSE(render(root, {0, 0, 0, 10}));
    EXPECT_TRUE(log.contains("Cannot render"));
}

} // namespace
