/*
 * Plays the demo scene on a small stage with a fixed seed and a fixed number of steps, renders it
 * off screen and holds the pixels against a stored PNG within tolerances. A second test renders
 * twice and wants equal bytes, which guards the repeatability the first one depends on. Both skip
 * when the demo font is absent, and the whole body compiles only where DemoScene.h can be found.
 */
#include "PlatformTestSupport.h"

#include "engine/core/Random.h"
#include "engine/core/Stage.h"
#include "engine/platform/Graphics.h"

#if __has_include("DemoScene.h")
#include "DemoScene.h"

#include <cstdlib>

using namespace eng;

namespace {

constexpr const char* kReference = SLIDETOWN_TEST_DATA "/platform/demo_reference.png";

// The demo scene a fifth of a second in, on a small frame.
Image renderDemo() {
    // The seed is set before the scene is created, so random choices made while building it repeat
    // as well as those made while stepping.
    Stage::reset();
    stage().setFrameSize({240, 360});
    stage().setDesignResolution({320, 480});
    eng::random().seed(7);
    stage().runScene(demo::createDemoScene());
    for (int i = 0; i < 12; ++i)
        stage().step(1.0 / 60);
    DrawList list;
    stage().buildDrawList(list);
    auto img = test::gl().renderToImage(list, stage().visibleRect(), stage().scale(), {0, 0, 0, 255});
    Stage::reset();
    return img ? *img : Image{};
}

TEST(DemoReferenceTest, DemoSceneMatchesTheReferencePicture) {
    if (!files().fileExists(demo::kDemoFont)) GTEST_SKIP() << "font missing: " << demo::kDemoFont;
    Image actual = renderDemo();
    ASSERT_EQ(actual.width, 240);
    ASSERT_EQ(actual.height, 360);
    if (std::getenv("SLIDETOWN_UPDATE_REFERENCE")) {
        ASSERT_TRUE(savePng(actual, kReference));
        GTEST_SKIP() << "reference written to " << kReference;
    }
    auto data = files().readFile(kReference);
    ASSERT_TRUE(data) << "no reference picture; run with SLIDETOWN_UPDATE_REFERENCE=1 to make one";
    auto want = decodeImage(*data, kReference);
    ASSERT_TRUE(want);
    ASSERT_EQ(want->width, actual.width);
    ASSERT_EQ(want->height, actual.height);

    // Small differences of rasterisers are fine; anything a viewer would notice is not.
    long total = 0;
    int farOff = 0;
    // Indexing both pictures with one counter relies on the size checks above. A 240 by 360 frame
    // has 345600 channel values, so fewer than 1728 of them may be off by more than 48.
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        int d = std::abs(actual.pixels[i] - want->pixels[i]);
        total += d;
        farOff += d > 48;
    }
    double mean = static_cast<double>(total) / static_cast<double>(actual.pixels.size());
    std::string saved = (std::filesystem::temp_directory_path() / "demo_actual.png").string();
    if (mean >= 1.5 || farOff >= static_cast<int>(actual.pixels.size() / 200)) savePng(actual, saved);
    EXPECT_LT(mean, 1.5) << "picture written to " << saved;
    EXPECT_LT(farOff, static_cast<int>(actual.pixels.size() / 200)) << "picture written to " << saved;
}

TEST(DemoReferenceTest, SameSeedSamePicture) {
    if (!files().fileExists(demo::kDemoFont)) GTEST_SKIP() << "font missing";
    EXPECT_EQ(renderDemo().pixels, renderDemo().pixels);
}

} // namespace
#endif
