// Each set's picture manifest says what the pictures are: a stale one would size the atlas pages for
// pictures that are not there.
#include <stb_image.h>

#include "Manifest.h"
#include "engine/core/PictureManifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(ArtAtlasManifest, ListsEveryPngOfTheSetWithItsSizeAndVisibleBox) {
    for (const assetgen::ResourceSet& set : assetgen::kResourceSets) {
        const fs::path dir = fs::path(SLIDETOWN_RES_DIR) / set.folder;
        // A missing atlas.txt does not stop the test here: the text just stays empty and goes to
        // the parser like that.
        std::ifstream in(dir / "atlas.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string reason;
        auto manifest = eng::parsePictureManifest(text.str(), reason);
        ASSERT_TRUE(manifest) << set.folder << ": " << reason;
        size_t pngs = 0;
        // The walk goes into subfolders too, so the pictures in a set's language folder need
        // entries of their own.
        for (const auto& file : fs::recursive_directory_iterator(dir)) {
            if (file.path().extension() != ".png") continue;
            ++pngs;
            // Names are relative to the set folder with forward slashes on every platform, as the
            // manifest is searched by exact name.
            const std::string name = file.path().lexically_relative(dir).generic_string();
            auto it = manifest->find(name);
            ASSERT_NE(it, manifest->end()) << set.folder << " lacks " << name;
            int w = 0, h = 0, channels = 0;
            unsigned char* pixels = stbi_load(file.path().string().c_str(), &w, &h, &channels, 4);
            ASSERT_TRUE(pixels) << name;
            // The box is measured from four-channel pixels, so it has to be taken before they are
            // freed.
            const eng::TrimBox box = eng::visibleBox(pixels, w, h);
            stbi_image_free(pixels);
            const eng::ManifestPicture& p = it->second;
            EXPECT_TRUE(p.width == w && p.height == h && p.box.x0 == box.x0 && p.box.y0 == box.y0 &&
                        p.box.x1 == box.x1 && p.box.y1 == box.y1)
                << set.folder << "/" << name;
        }
        // Every PNG was found above under its own name, so an equal count leaves no entry without
        // a picture: 3 files against 4 entries fails.
        EXPECT_EQ(pngs, manifest->size()) << set.folder << ": every entry is a picture of the set";
    }
}
