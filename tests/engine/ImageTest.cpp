#include "engine/core/Image.h"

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
