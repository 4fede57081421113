/*
 * Covers the text manifest that lists each picture's size and box, first the parser alone and then
 * what the texture cache and atlas do with it. The fixture points the shared file, cache and atlas
 * objects at a temporary resource set, and a test writes atlas.txt there, calls planPages, and
 * then packs or loads pictures to see the effect. Because those objects outlive each test, changed
 * settings are put back afterwards. Warnings are collected through the log sink, so that a test
 * can count them.
 */
#include "engine/core/PictureManifest.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Texture.h"
#include "engine/core/TextureAtlas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace eng;
namespace fs = std::filesystem;

TEST(PictureManifest, ReadsItsLinesAndRefusesAnythingElse) {
    std::string reason;
    auto good = parsePictureManifest(
        "slidetown-atlas 1\nui/a.png 10 20 1 2 9 18\nko/ui/a.png 10 20 0 0 10 20\n", reason);
    ASSERT_TRUE(good) << reason;
    ASSERT_EQ(good->size(), 2u);
    // After the name come width and height, then the box as left, top, right and bottom: this one
    // spans 1 to 9 across and 2 to 18 down in a 10 by 20 picture.
    const ManifestPicture& a = good->at("ui/a.png");
    EXPECT_EQ(a.width, 10);
    EXPECT_EQ(a.box.y1, 18);

    // Most of the bad texts add one faulty line to this valid header, so the header cannot be what
    // gets them refused. The huge one exceeds the byte limit by exactly the header's length.
    const std::string head = "slidetown-atlas 1\n";
    for (const std::string& bad : std::vector<std::string>{
             std::string(),                                               // empty
             std::string("slidetown-atlas 2\n"),                          // another version
             std::string("\x89PNG\r\n\x1a\n", 8),                         // not text at all
             head + "ui/a.png 10 20 1 2 9\n",                             // a word short
             head + "ui/a.png 10 20 1 2 9 18 7\n",                        // a word too many
             head + "ui/a.png  10 20 1 2 9 18\n",                         // two spaces
             head + "ui/a.png 10 20 -1 2 9 18\n",                         // negative
             head + "ui/a.png 10 20 1 2 11 18\n",                         // box outside the picture
             head + "ui/a.png 10 20 5 2 5 18\n",                          // empty box
             head + "ui/a.png 0 20 0 0 0 18\n",                           // no width
             head + "ui/a.png 99999999999999999999 20 1 2 9 18\n",        // overflow
             head + "ui/a.png 5000 20 1 2 9 18\n",                        // larger than any picture
             head + "../a.png 10 20 1 2 9 18\n",                          // outside the set
             head + "/etc/a.png 10 20 1 2 9 18\n",                        // absolute
             head + "ui/a.png 10 20 1 2 9 18\nui/a.png 10 20 1 2 9 18\n", // twice
             head + std::string(kMaxPictureManifestBytes, 'x'),           // huge
         }) {
        // Emptied each time, so that a reason found afterwards was given by this parse and not
        // left by the one before.
        reason.clear();
        EXPECT_FALSE(parsePictureManifest(bad, reason)) << bad.substr(0, 60);
        EXPECT_FALSE(reason.empty());
    }
}

namespace {

// A resource set of its own holding only a manifest, the atlas's groups and plans reset after.
class PagePlans : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("slidetown_plans_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "set");
        // Read before the next lines overwrite them, since TearDown has nothing else to restore
        // them from.
        savedRoot = files().resourceRoot();
        savedPaths = files().searchPaths();
        files().setResourceRoot(root.string());
        files().setSearchPaths({"set"});
        // Pictures under ui/ belong to group g; those under other/ match no group.
        textureCache().setAtlasGroups({{"ui/", "g"}});
        setLogQuiet(true);
        // The sink still receives lines while the log is quiet, so warnings can be counted without
        // being shown.
        setLogSink([this](LogLevel level, const std::string& line) {
            if (level >= LogLevel::Warning) lines.push_back(line);
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it is detached before the fixture goes away.
        setLogSink({});
        setLogQuiet(false);
        // Plans left in the shared atlas could change the size at which a later test's pages open.
        textureAtlas().clearPlans();
        textureCache().setAtlasGroups({});
        files().setResourceRoot(savedRoot);
        files().setSearchPaths(savedPaths);
        fs::remove_all(root);
    }
    void write(const std::string& text) {
        std::ofstream(root / "set" / "atlas.txt", std::ios::binary) << text;
    }
    // The side of the page the first of three 900-pixel pictures of the group opens.
    std::pair<int, int> firstPage() {
        // The key is the full path under the resource set, which corresponds to the manifest's
        // ui/a.png. A refused picture gives a size of 0 by 0, so the caller's comparison fails
        // instead of a null pointer being followed.
        auto tex = textureAtlas().pack((root / "set" / "ui" / "a.png").string(), Image::blank(900, 900), "g");
        return tex ? std::pair{tex->page()->pixelWidth(), tex->page()->pixelHeight()} : std::pair{0, 0};
    }

    fs::path root;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
    std::vector<std::string> lines;
};

} // namespace

TEST_F(PagePlans, AGroupsFirstPageOpensAtTheSizeItsPicturesNeed) {
    write("slidetown-atlas 1\nui/a.png 900 900 0 0 900 900\nui/b.png 900 900 0 0 900 900\n"
          "ui/c.png 900 900 0 0 900 900\nother/d.png 900 900 0 0 900 900\n");
    // A side of 1024 has room for one 904-pixel slot only. Two need 1808, so 2048 is the first
    // doubling that takes the two by two grid. The fourth picture, under other/, is outside the
    // group and does not count.
    textureCache().planPages("atlas.txt");
    EXPECT_TRUE(lines.empty());
    // Three 904-pixel slots beside the white patch: two columns, two rows.
    EXPECT_EQ(firstPage(), (std::pair{2048, 2048}));
}

TEST_F(PagePlans, AMissingOrBadManifestIsOneLineAndPagesGrowAsBefore) {
    // In turn: no file, a line that stops after the size, bytes that are not text, and a box
    // reaching to 9000 in a picture 900 wide.
    for (const char* text : {static_cast<const char*>(nullptr), "slidetown-atlas 1\nui/a.png 900 900\n",
                             "\x89PNG\r\n\x1a\n", "slidetown-atlas 1\nui/a.png 900 900 0 0 9000 900\n"}) {
        fs::remove(root / "set" / "atlas.txt");
        if (text) write(text);
        lines.clear();
        textureCache().planPages("atlas.txt");
        // Exactly one line, however the manifest fails, so a broken set does not flood the log.
        ASSERT_EQ(lines.size(), 1u) << (text ? text : "missing");
        EXPECT_NE(lines.front().find("atlas pages grow as they need room"), std::string::npos)
            << lines.front();
        // Without a plan the page opens just large enough for this first picture.
        EXPECT_EQ(firstPage(), (std::pair{1024, 1024}));
    }
    // A manifest that is a directory, or too large to be ours.
    fs::remove(root / "set" / "atlas.txt");
    fs::create_directories(root / "set" / "atlas.txt");
    lines.clear();
    textureCache().planPages("atlas.txt");
    EXPECT_EQ(lines.size(), 1u);
    // The directory has to go before write can create a file of the same name.
    fs::remove_all(root / "set" / "atlas.txt");
    // The newlines alone are one byte over the limit, before the header is added.
    write("slidetown-atlas 1\n" + std::string(kMaxPictureManifestBytes + 1, '\n'));
    lines.clear();
    textureCache().planPages("atlas.txt");
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(firstPage(), (std::pair{1024, 1024}));
}

TEST_F(PagePlans, APlannedPageTakesItsGroupsLabelsWithoutGrowingOrAPageOfTheirOwn) {
    // Four pictures fill the planned page but for strips too narrow for the label.
    write("slidetown-atlas 1\nui/a.png 900 900 0 0 900 900\nui/b.png 900 900 0 0 900 900\n"
          "ui/c.png 900 900 0 0 900 900\nui/d.png 900 900 0 0 900 900\n");
    // The atlas is shared, so its limit is remembered here and restored at the end. Raising it to
    // 4096 leaves a page of 2048 free to grow, which the test then watches for.
    const int maxSide = textureAtlas().maxPageSide();
    textureAtlas().setMaxPageSide(4096);
    for (bool room : {false, true}) {
        SCOPED_TRACE(room ? "with room for labels" : "without");
        // Four slots take 1808 of 2048 pixels each way and leave strips of 240, too narrow for a
        // label of 600 by 300. Only the round that announces the label's size to the planner gets
        // space for it.
        textureCache().planPages(
            "atlas.txt", {}, room ? TextureCache::LabelRoom{{"g", {{600, 300}}}} : TextureCache::LabelRoom{});
        auto picture =
            textureAtlas().pack((root / "set" / "ui" / "a.png").string(), Image::blank(900, 900), "g");
        ASSERT_TRUE(picture);
        Image text = Image::blank(600, 300);
        std::fill(text.pixels.begin(), text.pixels.end(), 255);
        auto label = std::make_shared<Texture>(TextureCache::kLabelKey, std::move(text));
        // Taken after the picture is packed, so that only growth caused by the label is counted.
        const long grown = textureAtlas().growths();
        ASSERT_TRUE(textureAtlas().adopt(*label, picture->page(), nullptr));
        // Without room it opens a page of its own or grows the planned one.
        EXPECT_EQ(label->page() == picture->page() && textureAtlas().growths() == grown, room);
    }
    textureAtlas().setMaxPageSide(maxSide);
}

TEST_F(PagePlans, RoomPlannedForPicturesNoManifestListsIsFreeForAnyOfThem) {
    write("slidetown-atlas 1\nui/a.png 900 900 0 0 900 900\nui/b.png 900 900 0 0 900 900\n"
          "ui/c.png 900 900 0 0 900 900\nui/d.png 900 900 0 0 900 900\n");
    const int maxSide = textureAtlas().maxPageSide();
    textureAtlas().setMaxPageSide(4096);
    // One alternative keeps the manifest's pictures in their places, and so leaves the room free; of two,
    // the larger one sizes the page.
    for (bool room : {false, true})
        for (bool twoAlternatives : {false, true}) {
            // Four rounds run, with and without room and with one or two alternatives, and only
            // the room may decide the outcome.
            SCOPED_TRACE(std::string(room ? "with room" : "without") + (twoAlternatives ? ", two" : ", one"));
            // An alternative pairs name prefixes with extra sizes to keep free. The prefix ui/
            // takes in all four pictures.
            std::vector<TextureCache::PageAlternative> g{
                {{"ui/"}, room ? std::vector<Size>{{600, 300}} : std::vector<Size>{}}};
            // This prefix matches a.png alone and asks for no room, so it is the smaller
            // alternative and must not shrink the page.
            if (twoAlternatives) g.push_back({{"ui/a"}});
            textureCache().planPages("atlas.txt", {{"g", g}});
            std::vector<std::shared_ptr<Texture>> pictures;
            for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
                pictures.push_back(
                    textureAtlas().pack((root / "set" / "ui" / name).string(), Image::blank(900, 900), "g"));
            const auto& picture = pictures.front();
            // The first and last pictures must share a page; otherwise the page would not be full
            // and the check below would prove nothing.
            ASSERT_TRUE(picture && pictures.back() && pictures.back()->page() == picture->page());
            // Its key is not in the manifest, so no place is held for it by name.
            auto snapshot = std::make_shared<Texture>("/data/rank/1.png", Image::blank(600, 300));
            const long grown = textureAtlas().growths();
            ASSERT_TRUE(textureAtlas().adopt(*snapshot, picture->page(), nullptr));
            EXPECT_EQ(snapshot->page() == picture->page() && textureAtlas().growths() == grown, room);
        }
    textureAtlas().setMaxPageSide(maxSide);
}

TEST_F(PagePlans, ALoadedPictureTheManifestListsHasItsSizeAtOnceAndADamagedOneDrawsAsNothing) {
    write("slidetown-atlas 1\nother/good.png 4 4 0 0 4 4\nother/cut.png 4 4 0 0 4 4\n"
          "other/stale.png 4 4 0 0 4 4\n");
    fs::create_directories(root / "set" / "other");
    Image red = Image::blank(4, 4);
    // Steps four bytes at a time and sets the first and last of each pixel, which makes the
    // picture opaque red.
    for (size_t i = 0; i < red.pixels.size(); i += 4)
        red.pixels[i] = red.pixels[i + 3] = 255;
    const std::string png = encodePng(red);
    std::ofstream(root / "set" / "other" / "good.png", std::ios::binary) << png;
    // Half the bytes make a file that cannot be decoded, while stale.png below is intact but 8 by
    // 8 where the manifest says 4 by 4.
    std::ofstream(root / "set" / "other" / "cut.png", std::ios::binary) << png.substr(0, png.size() / 2);
    std::ofstream(root / "set" / "other" / "stale.png", std::ios::binary) << encodePng(Image::blank(8, 8));
    textureCache().planPages("atlas.txt");
    // Pictures of their own, so that their pixels can be looked at.
    textureCache().setPacking(false);
    struct Case {
        const char* name;
        uint8_t red;
        const char* warning;
    };
    for (const Case& c : {Case{"other/good.png", 255, nullptr}, Case{"other/cut.png", 0, "cut.png"},
                          Case{"other/stale.png", 0, "is 8x8, not 4x4"}}) {
        SCOPED_TRACE(c.name);
        // Cleared before loading, so the count further down covers both the load and the later
        // request for pixels.
        lines.clear();
        // The file is not looked at yet: even the damaged ones load at the manifest's size.
        auto tex = textureCache().load(c.name);
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->pixelWidth(), 4);
        EXPECT_EQ(tex->pixelHeight(), 4);
        // Asking for the pixels is what brings the file's contents in, and with them the warning
        // about a damaged one.
        const Image& image = tex->image();
        ASSERT_EQ(image.width, 4);
        // A damaged picture still has the manifest's dimensions, but its red is 0 where the good
        // one has 255.
        EXPECT_EQ(image.at(1, 1)[0], c.red);
        if (c.warning) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines.front().find(c.warning), std::string::npos) << lines.front();
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // Dropped from the shared cache so that no later test is handed this texture.
        textureCache().remove(c.name);
    }
    // Packing is a setting of the shared cache, and TearDown does not reset it.
    textureCache().setPacking(true);
}
