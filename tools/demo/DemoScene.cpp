/*
 * Paints four small pictures pixel by pixel and arranges them with labels, colour layers and a
 * particle burst in one node tree, which the caller then owns. Each picture comes from a function
 * that turns a pixel position into a colour; the two rounded ones also turn the distance to their
 * outline into alpha. Children get order numbers from -10 for the background up to 6 for the
 * burst, so the overlaps do not hang on the order of the calls.
 */
#include "DemoScene.h"

#include "engine/core/Label.h"
#include "engine/core/Particles.h"
#include "engine/core/Sprite.h"
#include "engine/core/Texture.h"

#include <algorithm>
#include <cmath>

namespace demo {
namespace {

using namespace eng;

// Calls shade once for each pixel, row by row, and stores the result as red, green, blue, alpha
// bytes.
std::shared_ptr<Texture> makeTexture(const std::string& key, int w, int h, auto&& shade) {
    Image img = Image::blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color4B c = shade(x, y);
            uint8_t* p = img.at(x, y);
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return std::make_shared<Texture>(key, std::move(img));
}

// Distance from a rounded rectangle's edge, negative inside.
float roundedBoxDistance(float x, float y, float w, float h, float r) {
    // qx and qy measure how far the point lies beyond the inner box that the corner centres span.
    // With w = h = 48 and r = 10, the point (0.5, 24.5) gives qx = 9.5 and qy = -13.5, so the
    // distance is 9.5 - 10 = -0.5.
    float qx = std::abs(x - w / 2) - (w / 2 - r), qy = std::abs(y - h / 2) - (h / 2 - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

uint8_t coverage(float d) {
    return static_cast<uint8_t>(std::clamp(0.5f - d, 0.0f, 1.0f) * 255);
}

std::shared_ptr<Texture> checker() {
    return makeTexture("demo:checker", 64, 64, [](int x, int y) {
        bool dark = ((x / 16) + (y / 16)) % 2 == 0;
        return dark ? Color4B{60, 70, 200, 255} : Color4B{240, 240, 250, 255};
    });
}

// A white rounded tile with a soft vertical shade; tinting gives it its colour.
std::shared_ptr<Texture> tile() {
    return makeTexture("demo:tile", 48, 48, [](int x, int y) {
        float d = roundedBoxDistance(x + 0.5f, y + 0.5f, 48, 48, 10);
        auto shade = static_cast<uint8_t>(255 - y * 1.2f);
        return Color4B{shade, shade, shade, coverage(d)};
    });
}

// A frame: a dark rim, a light border and a translucent inside, all with round corners.
std::shared_ptr<Texture> frame() {
    return makeTexture("demo:frame", 48, 48, [](int x, int y) {
        float d = roundedBoxDistance(x + 0.5f, y + 0.5f, 48, 48, 14);
        uint8_t a = coverage(d);
        // Only the rim touches the outline, so it alone needs the coverage as alpha.
        if (d > -4) return Color4B{40, 30, 20, a};
        if (d > -8) return Color4B{250, 210, 120, 255};
        return Color4B{255, 250, 235, 200};
    });
}

std::shared_ptr<Texture> dot() {
    return makeTexture("demo:dot", 16, 16, [](int x, int y) {
        float dx = x + 0.5f - 8, dy = y + 0.5f - 8;
        // Squaring f makes the glow fall off faster: halfway out, f = 0.5 gives alpha 63, not 127.
        float f = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / 8.0f, 0.0f, 1.0f);
        return Color4B{255, 255, 255, static_cast<uint8_t>(f * f * 255)};
    });
}

} // namespace

std::unique_ptr<Node> createDemoScene(const std::string& fontFile) {
    auto scene = Node::create();
    scene->setContentSize({320, 480});

    scene->addChild(ColorLayer::create({24, 89, 93, 255}, {320, 480}), -10);

    auto board = scene->addChild(Sprite::createWithTexture(checker()));
    board->setPosition(80, 380);
    board->setScale(1.5f);

    // Tinted tiles with falling opacity.
    const Color3B tints[] = {{247, 193, 100}, {241, 107, 131}, {107, 191, 203}, {130, 170, 128}};
    // Two columns and two rows, 56 apart, so the 48-pixel tiles do not touch; the last one lands
    // at (236, 352) with opacity 105.
    for (int i = 0; i < 4; ++i) {
        auto t = scene->addChild(Sprite::createWithTexture(tile()), 1);
        t->setPosition(180 + (i % 2) * 56, 408 - (i / 2) * 56);
        t->setColor(tints[i]);
        t->setOpacity(static_cast<uint8_t>(255 - i * 50));
    }

    auto box = scene->addChild(Sprite::createWithTexture(frame()), 2);
    // 0.4 of 48 pixels leaves margins of 19.2, wider than the corner radius of 14, so the round
    // corners stay out of the stretched centre.
    box->setCenterRectNormalized({0.4f, 0.4f, 0.2f, 0.2f});
    box->setContentSize({280, 110});
    box->setPosition(160, 250);

    auto english = scene->addChild(Label::create("Slidetown", fontFile, 34), 3);
    english->setPosition(160, 272);
    english->setTextColor({89, 64, 29, 255});
    english->enableGlow({255, 255, 0, 255});

    auto korean = scene->addChild(Label::create("슬라이드 타운", fontFile, 26), 3);
    korean->setPosition(160, 226);
    korean->setTextColor({253, 87, 63, 255});
    korean->enableShadow({0, 0, 0, 160}, {2, -2}, 2);

    auto veil = scene->addChild(ColorLayer::create({0, 0, 0, 110}, {320, 70}), 4);
    veil->setPosition(0, 110);

    auto skewed = scene->addChild(Label::create("Leaning text", fontFile, 24), 5);
    skewed->setPosition(160, 145);
    skewed->setSkewX(20);
    skewed->setTextColor({0, 255, 102, 255});

    // 600 particles a second for 0.1 seconds makes 60, which matches totalParticles.
    ParticleParams p;
    p.totalParticles = 60;
    p.duration = 0.1f;
    p.emissionRate = 600;
    p.life = 1.2f;
    p.lifeVar = 0.3f;
    p.startSize = 14;
    p.startSizeVar = 4;
    p.endSize = 4;
    p.speed = 110;
    p.speedVar = 40;
    p.angle = 90;
    p.angleVar = 180;
    p.gravity = {0, -90};
    p.startColor = {255, 212, 112, 255};
    p.startColorVar = {0, 40, 40, 0};
    p.endColor = {255, 80, 40, 0};
    auto burst = scene->addChild(ParticleSystem::create(p, dot()), 6);
    burst->setPosition(160, 60);
    return scene;
}

} // namespace demo
