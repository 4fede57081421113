#include "engine/core/Image.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace eng;

namespace {

Image row(std::initializer_list<std::array<uint8_t, 4>> pixels) {
    Image img = Image::blank(static_cast<int>(pixels.size()), 1);
    int x = 0;
    for (auto& p : pixels)
        std::copy(p.begin(), p.end(), img.at(x++, 0));
    return img;
}

} // namespace

TEST(Image, DownscalingAveragesTheAreaEachPixelCoversWithoutTransparentColour) {
    // Halving: pairs average; a transparent neighbour lends no colour, only its transparency.
    Image half =
        downscale(row({{255, 0, 0, 255}, {0, 0, 255, 255}, {200, 100, 0, 255}, {0, 255, 0, 0}}).view(), 2, 1);
    ASSERT_EQ(half.width, 2);
    EXPECT_EQ(
        (std::array<uint8_t, 4>{128, 0, 128, 255}),
        (std::array<uint8_t, 4>{half.at(0, 0)[0], half.at(0, 0)[1], half.at(0, 0)[2], half.at(0, 0)[3]}));
    EXPECT_EQ(
        (std::array<uint8_t, 4>{200, 100, 0, 128}),
        (std::array<uint8_t, 4>{half.at(1, 0)[0], half.at(1, 0)[1], half.at(1, 0)[2], half.at(1, 0)[3]}));

    // Three to two: the middle pixel is shared half and half.
    Image two = downscale(row({{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}).view(), 2, 1);
    EXPECT_EQ(two.at(0, 0)[0], 170);
    EXPECT_EQ(two.at(1, 0)[0], 0);
    EXPECT_EQ(two.at(0, 0)[3], 255);
    EXPECT_EQ(two.at(1, 0)[3], 255);
}

namespace {

// Content of the kinds a city snapshot holds: flat runs, transparent areas, gradients, edges of
// partial alpha, and noise that no match can shorten.
Image cityLike(int w, int h, unsigned seed) {
    Image img = Image::blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            seed = seed * 1103515245u + 12345u;
            if (y < h / 4) continue; // sky: transparent
            if (x < w / 3) {
                p[0] = 90, p[1] = 160, p[2] = 70, p[3] = 255; // grass
            } else if (x < 2 * w / 3) {
                p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 40;
                p[3] = static_cast<uint8_t>(x % 7 == 0 ? 128 : 255);
            } else {
                p[0] = static_cast<uint8_t>(seed >> 8), p[1] = static_cast<uint8_t>(seed >> 16);
                p[2] = static_cast<uint8_t>(seed >> 24), p[3] = static_cast<uint8_t>(seed >> 4);
            }
        }
    return img;
}

// The picture as GL hands it back: rows bottom up, colours premultiplied.
Image asReadBack(const Image& img) {
    Image gl = Image::blank(img.width, img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* s = img.at(x, y);
            uint8_t* d = gl.at(x, img.height - 1 - y);
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>((s[c] * s[3] + 127) / 255);
            d[3] = s[3];
        }
    return gl;
}

std::string encodeInSteps(Image img, bool gl, int rows) {
    PngEncoder encoder(std::move(img), gl);
    int steps = 0;
    while (!encoder.step(rows))
        ++steps;
    EXPECT_TRUE(encoder.done());
    return encoder.take();
}

} // namespace

TEST(PngEncoder, AnyBandSizeGivesAFileThatDecodesToThePicture) {
    struct Case {
        int w, h, rows;
    } cases[] = {{1, 1, 1},      {3, 5, 1},        {3, 5, 2},     {257, 33, 7},
                 {300, 200, 16}, {300, 200, 1000}, {4000, 40, 1}, {4000, 40, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " by " + std::to_string(c.rows));
        Image picture = cityLike(c.w, c.h, 7);
        auto decoded = decodeImage(encodeInSteps(picture, false, c.rows), "encoded");
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.w);
        EXPECT_EQ(decoded->height, c.h);
        EXPECT_EQ(decoded->pixels, picture.pixels);
    }
}

TEST(PngEncoder, ReadBackIsTurnedIntoThePictureAsFinishReadBackDoes) {
    Image gl = asReadBack(cityLike(120, 90, 3));
    auto decoded = decodeImage(encodeInSteps(gl, true, 16), "read back");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels, finishReadBack(gl).pixels);
}

// The picture's rows [y, y + n) as GL reads them back alone: that band's rows bottom up.
Image readBackBand(const Image& gl, int y, int n) {
    Image band = Image::blank(gl.width, n);
    const size_t stride = static_cast<size_t>(gl.width) * 4;
    std::copy_n(gl.pixels.begin() + static_cast<std::ptrdiff_t>((gl.height - y - n) * stride), n * stride,
                band.pixels.begin());
    return band;
}

// Read back a band at a time the picture is never whole, and the file is the one the whole read-back
// gives: byte for byte when the bands are whole steps, the same picture otherwise.
TEST(PngEncoder, BandsOfAReadBackGiveTheFileOfTheWholeOne) {
    const Image gl = asReadBack(cityLike(130, 70, 5));
    const std::string whole = encodeInSteps(gl, true, 16);
    for (int bandRows : {16, 32, 64, 1, 45}) {
        SCOPED_TRACE(bandRows);
        PngEncoder encoder(gl.width, gl.height, true);
        EXPECT_FALSE(encoder.step(16)); // nothing given yet
        EXPECT_FALSE(encoder.append(Image::blank(gl.width + 1, 1)));
        int given = 0;
        while (!encoder.done()) {
            if (encoder.hungry()) {
                const int n = std::min(bandRows, gl.height - given);
                ASSERT_TRUE(encoder.append(readBackBand(gl, given, n)));
                given += n;
                if (given < gl.height) {
                    EXPECT_FALSE(encoder.append(readBackBand(gl, given, 1)));
                }
            }
            encoder.step(16);
        }
        const std::string file = encoder.take();
        if (bandRows % 16 == 0) {
            EXPECT_EQ(file, whole);
        } else {
            auto decoded = decodeImage(file, "bands");
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->pixels, finishReadBack(gl).pixels);
        }
    }
}

TEST(PngEncoder, CompressesAboutAsWellAsTheOneShotEncoder) {
    Image picture = cityLike(600, 400, 11);
    const size_t stepped = encodeInSteps(picture, false, 16).size(), oneShot = encodePng(picture).size();
    // The noisy third cannot shrink; the rest must, as much as with the library's encoder.
    EXPECT_LT(stepped, picture.pixels.size() / 2);
    EXPECT_LT(stepped, oneShot * 11 / 10) << "one-shot " << oneShot;
}

TEST(PngEncoder, AnEmptyPictureGivesNothing) {
    PngEncoder encoder(Image{});
    EXPECT_TRUE(encoder.step(16));
    EXPECT_TRUE(encoder.take().empty());
}
