// Text chunks in PNG data: written after the header, found before the pixels, and the picture still
// decodes as before.

#include "engine/core/Image.h"

#include <gtest/gtest.h>

namespace {

std::string twoByTwo() {
    eng::Image img = eng::Image::blank(2, 2);
    img.at(1, 0)[0] = 200;
    img.at(1, 0)[3] = 255;
    return eng::encodePng(img);
}

} // namespace

TEST(PngText, TextIsFoundAndThePictureStillDecodes) {
    std::string png = twoByTwo();
    std::string tagged = eng::addPngText(eng::addPngText(png, "first", "one"), "second", "{\"a\": 2}");
    ASSERT_FALSE(tagged.empty());
    EXPECT_EQ(eng::findPngText(tagged, "first"), "one");
    EXPECT_EQ(eng::findPngText(tagged, "second"), "{\"a\": 2}");
    EXPECT_FALSE(eng::findPngText(tagged, "third"));
    EXPECT_FALSE(eng::findPngText(tagged, "firs")); // a keyword matches whole
    EXPECT_FALSE(eng::findPngText(png, "first"));
    auto img = eng::decodeImage(tagged, "tagged");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->at(1, 0)[0], 200);
}

TEST(PngText, DamagedOrForeignDataGivesNothing) {
    std::string tagged = eng::addPngText(twoByTwo(), "key", "value");
    const size_t textAt = tagged.find("key");
    ASSERT_NE(textAt, std::string::npos);

    std::string flipped = tagged;
    flipped[textAt + 5] ^= 1; // the CRC no longer fits
    EXPECT_FALSE(eng::findPngText(flipped, "key"));
    std::string cut = tagged.substr(0, textAt + 2);
    EXPECT_FALSE(eng::findPngText(cut, "key"));
    std::string huge = tagged;
    huge[textAt - 8] = '\x7f'; // a length past the end
    EXPECT_FALSE(eng::findPngText(huge, "key"));

    EXPECT_EQ(eng::addPngText("GIF89a not a png at all", "key", "v"), "");
    EXPECT_EQ(eng::addPngText(twoByTwo(), "", "v"), "");
    EXPECT_EQ(eng::addPngText(twoByTwo(), std::string(80, 'k'), "v"), "");
    EXPECT_EQ(eng::addPngText(twoByTwo(), "key", std::string("a\0b", 3)), "");
    EXPECT_FALSE(eng::findPngText("", "key"));
}
