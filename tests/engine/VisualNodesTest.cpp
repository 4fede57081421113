/*
 * Checks what sprites, labels, particles and frame animations put on screen, without a window or
 * GPU. Each node is added to the fixture's scene, which takes ownership, and the test goes on
 * through the raw pointer addChild returns. Drawing is judged by the quads buildDrawList collects,
 * and anything timed by calling steps(). Label tests that need real glyphs are skipped where the
 * font is not installed.
 */
#include "StageFixture.h"

#include "engine/core/Files.h"
#include "engine/core/Label.h"
#include "engine/core/Log.h"
#include "engine/core/Particles.h"
#include "engine/core/Sprite.h"

#include <filesystem>

using namespace eng;

namespace {
const char* kFont = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";

// Blank pixels will do, since only vertices and uvs are compared.
std::shared_ptr<Texture> makeTexture(int w, int h) {
    return std::make_shared<Texture>("test", Image::blank(w, h));
}
} // namespace

using VisualNodesTest = StageTest;

TEST_F(VisualNodesTest, NineSliceKeepsCornersAndStretchesTheCentre) {
    stage().setContentScaleFactor(2); // a 40 px picture is 20 design units
    // The centre takes the middle half of the picture, leaving 10 px corners, which are 5 design
    // units at content scale 2.
    auto s = Sprite::createWithTexture(makeTexture(40, 40));
    s->setCenterRectNormalized({0.25f, 0.25f, 0.5f, 0.5f});
    s->setAnchorPoint({0, 0});
    s->setContentSize({100, 60});
    Sprite* sprite = scene->addChild(std::move(s));
    DrawList list;
    stage().buildDrawList(list);
    ASSERT_EQ(list.size(), 9u);
    // Bottom-left corner: 5 × 5 design units (10 px), picture corner uv (0..0.25, 0.75..1).
    const Quad& bl = list.quads()[0];
    // Vertex 0 is a quad's bottom-left and vertex 3 its top-right. Picture v runs down, so the
    // bottom edge has v = 1.
    EXPECT_FLOAT_EQ(bl.v[3].x, 5);
    EXPECT_FLOAT_EQ(bl.v[3].y, 5);
    EXPECT_FLOAT_EQ(bl.v[0].v, 1);
    EXPECT_FLOAT_EQ(bl.v[3].u, 0.25f);
    // Top-right corner ends at the node's far corner.
    const Quad& tr = list.quads()[8];
    EXPECT_FLOAT_EQ(tr.v[3].x, 100);
    EXPECT_FLOAT_EQ(tr.v[3].y, 60);
    EXPECT_FLOAT_EQ(tr.v[0].x, 95);
    // Smaller than its corners: they shrink together and nothing is inverted.
    sprite->setContentSize({6, 6});
    // Two 5-unit corners need 10 units but only 6 are there, so unshrunk corners would cross.
    stage().buildDrawList(list);
    for (auto& q : list.quads())
        EXPECT_LE(q.v[0].x, q.v[3].x);
}

TEST_F(VisualNodesTest, LabelRedrawsOnlyWhenItsTextChanges) {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "fonts-nanum not installed";
    auto l = Label::create("123", kFont, 20);
    Label* label = scene->addChild(std::move(l));
    DrawList list;
    stage().buildDrawList(list);
    stage().buildDrawList(list);
    EXPECT_EQ(label->renderCount(), 1);
    // Setting the same text again must not cost another render.
    label->setString("123");
    stage().buildDrawList(list);
    EXPECT_EQ(label->renderCount(), 1);
    label->setString("1234");
    stage().buildDrawList(list);
    EXPECT_EQ(label->renderCount(), 2);
    EXPECT_GT(label->contentSize().width, 20);
}

TEST_F(VisualNodesTest, LabelWrapsLatinAndHangulInsideItsBox) {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "fonts-nanum not installed";
    auto font = Font::load(kFont);
    ASSERT_TRUE(font);
    auto latin = font->layout("A shiny sedan rolls onto the ring road", 20, 150, 0);
    EXPECT_GE(latin.lines.size(), 2u);
    for (float w : latin.lineWidths)
        EXPECT_LE(w, 150);
    // There are no spaces here, so lines have to break between syllables.
    auto hangul = font->layout("반짝이는세단이순환도로에들어왔어요", 20, 120, 0);
    EXPECT_GE(hangul.lines.size(), 2u);
    for (float w : hangul.lineWidths)
        EXPECT_LE(w, 120);
    // A box width of 0 sets no limit, so only the newline splits the text.
    auto explicitBreak = font->layout("one\ntwo", 20, 0, 9);
    ASSERT_EQ(explicitBreak.lines.size(), 2u);
}

TEST_F(VisualNodesTest, LabelWithMissingFontDrawsNothing) {
    // The log is silenced just for the load that is meant to fail.
    setLogQuiet(true);
    auto l = Label::create("x", "/nonexistent/font.ttf", 12);
    setLogQuiet(false);
    scene->addChild(std::move(l));
    DrawList list;
    stage().buildDrawList(list);
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(VisualNodesTest, FireworksBurstEmitsThenRemovesItself) {
    ParticleParams p;
    p.totalParticles = 130;
    // 600 a second for 0.1 s makes about 60 particles, under the cap of 130, so the duration ends
    // the burst.
    p.duration = 0.1f;
    p.emissionRate = 600;
    p.life = 1;
    p.lifeVar = 0.5f;
    p.gravity = {0, -280};
    p.autoRemoveOnFinish = true;
    ParticleSystem* ps = scene->addChild(ParticleSystem::create(p, nullptr));
    steps(6);
    EXPECT_GT(ps->particleCount(), 40u);
    EXPECT_LE(ps->particleCount(), 130u);
    EXPECT_FALSE(ps->isActive());
    // The longest life is 1 + 0.5 s, so two more seconds outlast every particle. The system has
    // then removed itself, so the scene is asked and not ps.
    steps(120);
    EXPECT_EQ(scene->childCount(), 0u);
}

TEST_F(VisualNodesTest, FrameAnimationSkipsMissingPicturesAndShowsEachFrame) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "slidetown_anim_test";
    fs::create_directories(dir);
    // f2.png is left unwritten on purpose, so frames[1] below is f3.
    for (int i : {1, 3}) {
        Image img = Image::blank(2 * i, 2);
        files().writeFileAtomic((dir / ("f" + std::to_string(i) + ".png")).string(), encodePng(img));
    }
    auto anim = Animation::fromNames(
        {(dir / "f1.png").string(), (dir / "f2.png").string(), (dir / "f3.png").string()}, 0.1);
    ASSERT_EQ(anim->frames.size(), 2u);
    Sprite* s = scene->addChild(Sprite::createWithTexture(anim->frames[0]));
    s->runAction(Animate::create(anim));
    // Seven steps are 0.117 s, just past the first frame's 0.1 s.
    steps(7);
    EXPECT_EQ(s->texture(), anim->frames[1]);
    fs::remove_all(dir);
}
