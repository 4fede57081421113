#include "engine/core/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace eng;

TEST(Files, WritablePathIsAbsoluteWithATrailingSlash) {
    Files f;
    f.setWritablePath("data/sub/");
    EXPECT_EQ(f.writablePath().front(), '/');
    EXPECT_EQ(f.writablePath().back(), '/');
    EXPECT_EQ(f.writablePath(), (std::filesystem::current_path() / "data/sub").string() + "/");
    // A snapshot saved there is found again by its full path, not among the resources.
    auto dir = std::filesystem::temp_directory_path() / "slidetown_files_test";
    std::filesystem::create_directories(dir);
    f.setWritablePath(dir.string());
    ASSERT_TRUE(f.writeFileAtomic(f.writablePath() + "x.png", "data"));
    EXPECT_EQ(f.fullPathForFilename(f.writablePath() + "x.png"), f.writablePath() + "x.png");
    EXPECT_FALSE(f.renameFile(f.writablePath() + "missing", f.writablePath() + "y"));
    std::filesystem::remove_all(dir);
}
