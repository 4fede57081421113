/*
 * Runs a Files object against a real directory on disk. The fixture gives each test an empty
 * directory, names it as the writable path, and deletes it afterwards. Tests plant files, links or
 * directories there with std::filesystem or the put helper, call Files, and then mostly look at
 * the disk directly, so that a wrong result cannot be hidden by the class being tested. Log output
 * is kept quiet meanwhile, since many of the calls are meant to fail.
 */
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A directory of its own for each test and process.
class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("slidetown_files_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again after a run that died before TearDown, so whatever it
        // left is cleared first. Removing a path that does not exist is no error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        f.setWritablePath(dir.string());
        setLogQuiet(true);
    }
    void TearDown() override {
        // The quiet flag lives outside the fixture object, so it has to be put back here or the
        // tests that follow would run silenced too.
        setLogQuiet(false);
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // A file that cannot be opened reads as empty text, so comparing the result with non-empty
    // text also proves that the file exists.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream truncates an existing file and closes at the end of the statement, so
    // the text is complete before the next call looks at it.
    static void put(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }

    fs::path dir;
    Files f;
};

} // namespace

TEST_F(FilesTest, WritablePathIsAbsoluteWithATrailingSlash) {
    Files g;
    // The path is relative and already ends in a slash; the result must be joined to the current
    // directory and still end in just one.
    g.setWritablePath("data/sub/");
    EXPECT_EQ(g.writablePath(), (fs::current_path() / "data/sub").string() + "/");
    // A snapshot saved there is found again by its full path, not among the resources.
    ASSERT_TRUE(f.writeFileAtomic(f.writablePath() + "x.png", "data"));
    EXPECT_EQ(f.fullPathForFilename(f.writablePath() + "x.png"), f.writablePath() + "x.png");
    EXPECT_FALSE(f.renameFile(f.writablePath() + "missing", f.writablePath() + "y"));
}

// Whatever lies under the temporary name, a write never goes through it: a link planted there (to a
// file outside the folder) or a file left by a crash is replaced; a directory makes the write fail.
TEST_F(FilesTest, WritesNeverGoThroughWhatLiesUnderTheTemporaryName) {
    fs::path outside = dir / "outside.txt";
    put(outside, "not yours");
    put(path("settings.json"), "old");

    // The link leads to a file that exists, so a write that followed it would succeed and show up
    // as changed text in outside.txt.
    fs::create_symlink(outside, path("settings.json.tmp"));
    ASSERT_TRUE(f.writeFileAtomic(path("settings.json"), "new"));
    EXPECT_EQ(read(outside), "not yours");
    EXPECT_EQ(read(path("settings.json")), "new");
    // symlink_status looks at the link itself, where a plain exists would follow it and report on
    // the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("settings.json.tmp"))));

    put(path("settings.json.tmp"), "half a write from before");
    ASSERT_TRUE(f.writeFileAtomic(path("settings.json"), "newer"));
    EXPECT_EQ(read(path("settings.json")), "newer");
    // The mode must come out as 0600. Masking with perms::all leaves out the set-id and sticky
    // bits.
    EXPECT_EQ(fs::status(path("settings.json")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::create_directory(path("settings.json.tmp"));
    // Cleared so that a non-zero value afterwards comes from the failed write and not from an
    // earlier call.
    errno = 0;
    EXPECT_FALSE(f.writeFileAtomic(path("settings.json"), "lost"));
    EXPECT_NE(errno, 0);
    EXPECT_EQ(read(path("settings.json")), "newer");
    EXPECT_TRUE(fs::is_directory(path("settings.json.tmp")));
}

TEST_F(FilesTest, AFailedReadSaysWhetherAFileIsThere) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool missing;
        const char* reason;
    };
    // The missing flag separates nothing to read from something that is there but unusable. A
    // dangling link counts as missing although the link itself exists; a directory or an oversized
    // file does not.
    const Case cases[] = {
        {"absent", [](const std::string&) {}, true, "no such file"},
        {"directory", [](const std::string& p) { fs::create_directory(p); }, false, "directory"},
        {"too large", [](const std::string& p) { put(p, std::string(2000, 'x')); }, false, "larger than"},
        {"dangling link", [](const std::string& p) { fs::create_symlink("/nonexistent/x", p); }, true, ""},
    };
    for (const Case& c : cases) {
        std::string p = path(std::string("f_") + c.name);
        c.make(p);
        ReadFailure why;
        // The limit is 1000 bytes, which the 2000-byte file exceeds.
        EXPECT_FALSE(f.readFile(p, 1000, &why)) << c.name;
        EXPECT_EQ(why.missing, c.missing) << c.name;
        EXPECT_NE(why.reason.find(c.reason), std::string::npos) << c.name << ": " << why.reason;
    }
    put(path("ok"), "fine");
    ReadFailure why;
    EXPECT_EQ(f.readFile(path("ok"), 1000, &why), "fine");
}

// Only temporary files and links go; directories, their contents and anything a link points to stay.
TEST_F(FilesTest, StaleTemporaryFilesAreRemoved) {
    // A directory whose own name ends in .tmp: the clean-up has to go by the kind of entry as well
    // as by its name, and leave the file inside alone.
    fs::create_directories(dir / "rank" / "odd.tmp");
    put(dir / "settings.json.tmp", "x");
    put(dir / "rank" / "rank_1.png.tmp", "x");
    put(dir / "rank" / "odd.tmp" / "inside", "x");
    put(dir / "keep.json", "x");
    // Has "temp" in its name but does not end in .tmp, so it must survive.
    put(dir / "rank" / "rank_1_temp.png", "x");
    fs::create_symlink(dir / "keep.json", dir / "link.tmp");

    f.removeStaleTempFiles(dir.string());
    for (const char* gone : {"settings.json.tmp", "rank/rank_1.png.tmp", "link.tmp"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / gone))) << gone;
    for (const char* kept : {"keep.json", "rank/rank_1_temp.png", "rank/odd.tmp/inside"})
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
}

TEST_F(FilesTest, ReadOnlyRefusesEveryChangeInsideTheWritableDirectory) {
    put(path("a.png"), "A");
    // Sits beside the fixture's directory rather than in it, so the read-only rule does not cover
    // it and TearDown does not delete it.
    fs::path elsewhere = fs::temp_directory_path() / ("slidetown_files_out_" + std::to_string(::getpid()));
    f.setReadOnly(true);
    errno = 0;
    EXPECT_FALSE(f.writeFileAtomic(path("b.png"), "B"));
    // EROFS lets a caller tell this refusal from an ordinary disk error.
    EXPECT_EQ(errno, EROFS);
    EXPECT_FALSE(f.renameFile(path("a.png"), path("c.png")));
    EXPECT_FALSE(f.removeFile(path("a.png")));
    EXPECT_FALSE(f.createDirectory(path("rank")));
    // Through another spelling of the same place too.
    EXPECT_FALSE(f.writeFileAtomic((dir / "rank" / ".." / "d.png").string(), "D"));
    EXPECT_EQ(read(path("a.png")), "A");
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "a.png");
    // Screenshots and reports go elsewhere and still work.
    EXPECT_TRUE(f.writeFileAtomic(elsewhere.string(), "shot"));
    fs::remove(elsewhere);
    f.setReadOnly(false);
    EXPECT_TRUE(f.writeFileAtomic(path("b.png"), "B"));
}
