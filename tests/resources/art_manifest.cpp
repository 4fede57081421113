// The generated pictures: every name the game can form exists in each resource set, decodes, and has
// the pixel size of its design size at that set's scale.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "Manifest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

const fs::path kRes = SLIDETOWN_RES_DIR;

bool hasName(const std::set<std::string>& names, const std::string& n) {
    return names.count(n) != 0;
}

// The pattern must take a string, a number, a string and a number, in that order.
// "buildings/%s/%df_%s_%d.png" with "farm", 3, "left" and 2 gives "buildings/farm/3f_left_2.png".
// Results longer than 127 characters are cut off.
std::string format(const char* f, const char* s, int a, const char* b, int c) {
    char buf[128];
    std::snprintf(buf, sizeof buf, f, s, a, b, c);
    return buf;
}

} // namespace

// The names are formed the way the game forms them, independently of how the manifest builds its list.
TEST(ArtManifest, ListsEveryNameTheGameForms) {
    // The set serves the lookups below and also exposes duplicates, since inserting a name a
    // second time reports false.
    std::set<std::string> names;
    for (const ArtEntry& e : artManifest())
        EXPECT_TRUE(names.insert(e.name).second) << "duplicate " << e.name;

    // Single names that belong to no series; the loops below append the families.
    std::vector<std::string> expected = {"ui/background.jpg",           "fields/tile_field_board_r.png",
                                         "fields/tilefield_right.png",  "ui/button_start_h.png",
                                         "ui/button_tilefield_l_h.png", "envs/new_badge.png",
                                         "effects/firework.png",        "ui/help_kr.png"};
    // 2 towns, 11 levels, 2 sides and 4 shapes make 176 names.
    for (const char* town : {"basic", "farm"})
        for (int level = 1; level <= 11; ++level)
            for (const char* side : {"left", "right"})
                for (int shape = 1; shape <= 4; ++shape)
                    expected.push_back(format("buildings/%s/%df_%s_%d.png", town, level, side, shape));
    // 48 names, from b_1_l_1 to b_3_r_8.
    for (const char* piece : {"b_1", "b_2", "b_3"})
        for (const char* side : {"l", "r"})
            for (int shape = 1; shape <= 8; ++shape)
                expected.push_back(std::string("buildings/build/") + piece + "_" + side + "_" +
                                   std::to_string(shape) + ".png");
    for (const char* dir : {"basic", "farm", "build"})
        expected.push_back(std::string("buildings/") + dir + "/build_base.png");
    // The folder strings bring their own slash. Names are compared exactly, so "coner" must stay
    // spelled as it is in the manifest.
    for (const char* fieldDir : {"basic/", "farm/"})
        for (const char* f :
             {"base", "grass", "road_left", "road_right", "road_walk_left", "road_coner_up",
              "road_coner_down", "road_coner_left", "road_coner_right", "fork_left_up", "fork_left_down",
              "fork_right_up", "fork_right_down", "road_cross", "river_up", "river_down", "river"})
            expected.push_back(std::string("fields/") + fieldDir + "city_field_" + f + ".png");
    for (const char* v :
         {"schoolbus", "van", "ambulance", "sedan", "police", "taxi", "tractor", "truck", "icecream", "ship"})
        for (const char* d : {"_up.png", "_down.png", "_right.png", "_left.png"})
            expected.push_back(std::string("vehicles/") + v + d);
    // Frame numbers start at 1 and have no leading zeros: frame_1 to frame_16.
    for (int n = 1; n <= 16; ++n)
        expected.push_back("effects/build/frame_" + std::to_string(n) + ".png");
    for (int n = 1; n <= 38; ++n)
        expected.push_back("effects/fireworks/frame_" + std::to_string(n) + ".png");
    for (int n = 1; n <= 3; ++n) {
        expected.push_back("items/coin/" + std::to_string(n) + ".png");
        expected.push_back("envs/turbine_" + std::to_string(n) + ".png");
    }
    for (int n = 1; n <= 4; ++n) {
        expected.push_back("buildings/build/b_end_" + std::to_string(n) + ".png");
        expected.push_back("ui/main_build_" + std::to_string(n) + ".png");
    }
    // Only this direction is checked: a manifest entry that is not expected here passes. Each
    // missing name is reported, not just the first.
    for (const std::string& n : expected)
        EXPECT_TRUE(hasName(names, n)) << n;
}

// Tries every manifest entry in every resource set and carries on after a bad picture, so one run
// reports them all.
TEST(ArtManifest, EveryPictureExistsDecodesAndFollowsTheSetScale) {
    int checked = 0;
    for (const ResourceSet& set : kResourceSets)
        for (const ArtEntry& e : artManifest()) {
            const fs::path path = kRes / set.folder / e.name;
            int w = 0, h = 0, channels = 0;
            unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
            // Without pixels there is no size to compare, so the failure is recorded and the size
            // checks are skipped.
            if (!pixels) {
                ADD_FAILURE() << "missing or undecodable: " << path;
                continue;
            }
            stbi_image_free(pixels);
            // A design size times the scale need not be whole, so one pixel either way is
            // accepted: 25 at scale 0.5 expects 12.5, and both 12 and 13 pass.
            EXPECT_NEAR(w, e.width * set.scale, 1.0) << path;
            EXPECT_NEAR(h, e.height * set.scale, 1.0) << path;
            ++checked;
        }
    // An empty manifest or set list would run no checks at all and pass; this makes it fail.
    EXPECT_GT(checked, 0);
}

// Every picture with words has a Korean version under the same name in each set's language folder: as
// large as the shared one, and with other pixels (its words are Korean).
TEST(ArtManifest, PicturesWithWordsHaveKoreanVersions) {
    // A picture added to this list needs a version under "ko" in every resource set.
    const char* withWords[] = {
        "ui/title.png",           "ui/title_nomoremoves.png",   "ui/title_perfect.png",
        "ui/title_gameover.png",  "ui/title_gameclear.png",     "ui/icon_start_basic.png",
        "ui/icon_start_farm.png", "ui/icon_start_building.png", "envs/new_badge.png"};
    for (const ResourceSet& set : kResourceSets)
        for (const char* name : withWords) {
            const fs::path shared = kRes / set.folder / name, korean = kRes / set.folder / "ko" / name;
            int w = 0, h = 0, kw = 0, kh = 0, channels = 0;
            // Both files are expanded to four channels, whatever they store, so their buffers can
            // be compared byte by byte.
            unsigned char* a = stbi_load(shared.string().c_str(), &w, &h, &channels, 4);
            unsigned char* b = stbi_load(korean.string().c_str(), &kw, &kh, &channels, 4);
            EXPECT_TRUE(a) << shared;
            EXPECT_TRUE(b) << "missing or undecodable: " << korean;
            if (a && b) {
                EXPECT_EQ(kw, w) << korean;
                EXPECT_EQ(kh, h) << korean;
                // The comparison reads width * height * 4 bytes from both buffers, 400 for a 10 by
                // 10 picture, so it may only run when the sizes match. Otherwise it could read
                // past the end of the smaller one.
                if (kw == w && kh == h) {
                    EXPECT_NE(std::memcmp(a, b, static_cast<size_t>(w) * h * 4), 0)
                        << korean << " is the shared picture";
                }
            }
            // Freeing null does nothing, so this also holds when one of the two failed to load.
            stbi_image_free(a);
            stbi_image_free(b);
        }
}

TEST(ArtManifest, FontsAreInPlaceWithTheirLicences) {
    for (const char* f : {"AuctionGothic_Bold", "KenPixel_Mini_Square"}) {
        const fs::path ttf = kRes / "fonts" / (std::string(f) + ".ttf");
        // This has to stop the test, because file_size throws when the file does not exist.
        ASSERT_TRUE(fs::exists(ttf)) << ttf;
        // A size above 1000 bytes rules out an empty or placeholder file; the font itself is not
        // parsed.
        EXPECT_GT(fs::file_size(ttf), 1000u) << ttf;
        EXPECT_TRUE(fs::exists(kRes / "fonts" / (std::string(f) + ".LICENSE.txt"))) << f;
    }
}
