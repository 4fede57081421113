// `cmake --install` into a temporary prefix: the files desktops look for, their validators, and a
// whole game played by the installed program after the prefix has been moved somewhere else.

#include "GameConstants.h"
#include "LayerBase.h"
#include "StartButton.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Gives the command's exit code, or -1 when it did not exit by itself, for example when a signal
// killed it. The raw value of std::system is a wait status, so an exit code of 2 has to be
// unpacked before it can be compared.
int shell(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string and no error, so a missing file shows up as a
// failed search in the caller.
std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Width and height from a PNG header, or 0 x 0.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& p) {
    // 24 bytes are enough: 8 of signature, 4 of chunk length, 4 of chunk type, then width at
    // offset 16 and height at 20. A shorter or missing file fails the read and counts as 0 x 0.
    std::ifstream in(p, std::ios::binary);
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G')
        return {0, 0};
    // PNG numbers are big-endian: the bytes 0, 0, 1, 0 give 256. Each byte is widened to uint32_t
    // before its shift, so a high first byte does not shift into the sign bit of an int.
    auto be = [&](int i) {
        return uint32_t(h[i]) << 24 | uint32_t(h[i + 1]) << 16 | uint32_t(h[i + 2]) << 8 | h[i + 3];
    };
    return {be(16), be(20)};
}

// One installation serves the whole suite, so its paths and result are static. Tests must leave
// _prefix as they found it, because the others read the same files in whatever order they run.
class InstallTest : public ::testing::Test {
protected:
    // Runs once before the first test. It only records whether the install worked; SetUp turns
    // that into a failure of each test. The process id in the directory name keeps two runs at the
    // same time apart.
    static void SetUpTestSuite() {
        _root = fs::temp_directory_path() / ("slidetown-install-" + std::to_string(::getpid()));
        fs::remove_all(_root);
        fs::create_directories(_root);
        _prefix = _root / "prefix";
        // The SLIDETOWN_ macros must be string literals, as they are joined to their neighbours at
        // compile time. Both output streams go to install.log, which SetUp prints if the install
        // failed.
        _installed = shell("'" SLIDETOWN_CMAKE "' --install '" SLIDETOWN_BUILD_DIR "' --prefix '" +
                           _prefix.string() + "' >'" + (_root / "install.log").string() + "' 2>&1") == 0;
        // The one desktop entry names the app id that every other file carries.
        for (auto& e : fs::directory_iterator(_prefix / "share/applications", _ec))
            if (e.path().extension() == ".desktop") _id = e.path().stem().string();
    }
    static void TearDownTestSuite() { fs::remove_all(_root, _ec); }
    // A fatal failure here keeps the test body from running, so the tests can rely on a finished
    // install and a non-empty _id.
    void SetUp() override {
        ASSERT_TRUE(_installed) << readText(_root / "install.log");
        ASSERT_FALSE(_id.empty()) << "no desktop entry in " << _prefix;
    }

    static inline fs::path _root, _prefix;
    static inline std::string _id;
    static inline bool _installed = false;
    // Taking errors here instead of as exceptions lets the search for the desktop entry find
    // nothing when its directory is missing, which leaves _id empty for SetUp to report.
    static inline std::error_code _ec;
};

TEST_F(InstallTest, PutsEveryFileWhereDesktopsLook) {
    EXPECT_EQ(fs::status(_prefix / "bin/slidetown").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    for (const char* f : {"res/HD/ui/help_en.png", "res/SD/ui/cloud.png", "res/locales/en.xml",
                          "res/locales/kr.xml", "res/fonts/AuctionGothic_Bold.ttf"})
        EXPECT_TRUE(fs::is_regular_file(_prefix / "share/slidetown" / f)) << f;
    EXPECT_FALSE(fs::is_empty(_prefix / "share/slidetown/res/sounds"));
    EXPECT_TRUE(fs::is_regular_file(_prefix / "share/doc/slidetown/LICENSE"));
    // Checks the real pixels against the directory name: the picture under 48x48 must have a
    // header that says 48 by 48. A missing icon reads as 0 x 0 and fails too.
    for (uint32_t px : {48u, 128u, 256u}) {
        auto size = std::to_string(px) + "x" + std::to_string(px);
        EXPECT_EQ(pngSize(_prefix / "share/icons/hicolor" / size / "apps" / (_id + ".png")),
                  std::pair(px, px))
            << size;
    }
    std::string svg = readText(_prefix / "share/icons/hicolor/scalable/apps" / (_id + ".svg"));
    // Also guards the next check, which an empty or missing file would pass.
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_EQ(svg.find("<image"), std::string::npos) << "the scalable icon should be vector drawing only";

    std::string desktop = readText(_prefix / "share/applications" / (_id + ".desktop"));
    // Each line is searched for with a newline on both sides, so it must match as a whole:
    // "TryExec=slidetown" or "Exec=slidetown --verbose" would not count as "Exec=slidetown".
    const std::string lines[] = {"Exec=slidetown", "Icon=" + _id, "StartupWMClass=" + _id,
                                 "Categories=Game;LogicGame;"};
    for (const std::string& line : lines)
        EXPECT_NE(desktop.find("\n" + line + "\n"), std::string::npos) << line;
    std::string meta = readText(_prefix / "share/metainfo" / (_id + ".metainfo.xml"));
    EXPECT_NE(meta.find("<id>" + _id + "</id>"), std::string::npos);
    EXPECT_NE(meta.find("<launchable type=\"desktop-id\">" + _id + ".desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(meta.find("<release version=\"" SLIDETOWN_VERSION "\""), std::string::npos);
}

TEST_F(InstallTest, DesktopEntryAndMetadataPassTheirValidators) {
    // Both tools must be present; if either is missing the test is skipped, not failed.
    if (shell("command -v desktop-file-validate >/dev/null && command -v appstreamcli >/dev/null") != 0)
        GTEST_SKIP() << "install desktop-file-utils and appstream (scripts/packages/test.txt)";
    fs::path out = _root / "validate.log";
    EXPECT_EQ(shell("desktop-file-validate '" +
                    (_prefix / "share/applications" / (_id + ".desktop")).string() + "' >'" + out.string() +
                    "' 2>&1"),
              0)
        << readText(out);
    // --strict: warnings and hints fail too, only the pedantic remarks are let through.
    EXPECT_EQ(shell("appstreamcli validate --no-net --strict '" +
                    (_prefix / "share/metainfo" / (_id + ".metainfo.xml")).string() + "' >'" + out.string() +
                    "' 2>&1"),
              0)
        << readText(out);
}

TEST_F(InstallTest, MetadataShowsTheScreenshotsTheGameTakes) {
    // Each screenshot of the metadata is one the build takes with the game, at the size the metadata
    // gives, and the README shows the same picture from dist/screenshots.
    std::string meta = readText(_prefix / "share/metainfo" / (_id + ".metainfo.xml"));
    std::string readme = readText(SLIDETOWN_SOURCE_DIR "/README.md");
    const std::regex image(
        R"re(<image type="source" width="(\d+)" height="(\d+)">[^<]*/([a-z]+\.png)</image>)re");
    int shots = 0;
    for (std::sregex_iterator m(meta.begin(), meta.end(), image), end; m != end; ++m, ++shots) {
        const std::string name = (*m)[3];
        const std::pair<uint32_t, uint32_t> size(std::stoul((*m)[1]), std::stoul((*m)[2]));
        EXPECT_EQ(pngSize(fs::path(SLIDETOWN_BUILD_DIR) / "screenshots" / name), size) << name;
        EXPECT_EQ(pngSize(fs::path(SLIDETOWN_SOURCE_DIR) / "dist/screenshots" / name), size) << name;
        EXPECT_NE(readme.find("dist/screenshots/" + name), std::string::npos) << name;
    }
    // Without this count the test would pass when the pattern matches nothing, since the loop
    // would then check nothing.
    EXPECT_EQ(shots, 3);
    EXPECT_NE(meta.find("<project_license>"), std::string::npos);
}

TEST_F(InstallTest, MovedInstallPlaysAGameToItsEndFromAnotherDirectory) {
    // The program must find its resources from where it is, wherever the prefix went.
    fs::path moved = _root / "moved-prefix";
    fs::remove_all(moved);
    // A copy, not a rename, so that the other tests still find _prefix.
    fs::copy(_prefix, moved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::path work = _root / "elsewhere";
    fs::create_directories(work);
    // Used for both runs. The cd makes the relative names (data, game.txt, log.txt and the dumps)
    // land in the work directory, and the second run overwrites the log of the first.
    const std::string run =
        "cd '" + work.string() + "' && '" + (moved / "bin/slidetown").string() +
        "' --headless --size 1080x1920 --seed 7 --data-dir data --script game.txt >log.txt 2>&1";

    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the program starts.
    std::ofstream(work / "game.txt") << "at 3 dump menu.json\nat 3.1 quit\n";
    ASSERT_EQ(shell(run), 0) << readText(work / "log.txt");
    json menu = json::parse(readText(work / "menu.json"));
    std::string tap;
    // The first run exists to learn where the start button is at this window size; the second run
    // taps that point.
    for (auto& b : menu["buttons"])
        if (b["screen"] == LayerBase::LAYER_PLAY && b["id"] == StartButton::BUTTON_BASIC)
            tap = std::to_string(b["tap"][0].get<double>()) + " " + std::to_string(b["tap"][1].get<double>());
    ASSERT_FALSE(tap.empty()) << "no start button in the menu";

    // Slide with the keyboard until the board is full, then leave the game-over screen with Escape.
    // This order fills the board within a few hundred keys whatever the seed.
    std::ostringstream script;
    script << "at 3.2 tap " << tap << "\n";
    const char* cycle[] = {"up", "down", "left", "right"};
    // The keys run from second 5 in steps of 0.15, so 600 of them end just before second 95. The
    // dump follows at 99, Escape at 99.1, the second dump at 101 and the end at 101.1.
    double t = 5;
    for (int i = 0; i < 600; ++i, t += 0.15)
        script << "at " << t << " key " << cycle[i % 4] << "\n";
    script << "at " << t + 4 << " dump over.json\nat " << t + 4.1 << " key escape\nat " << t + 6
           << " dump menu.json\nat " << t + 6.1 << " quit\n";
    std::ofstream(work / "game.txt") << script.str();
    ASSERT_EQ(shell(run), 0) << readText(work / "log.txt");

    json over = json::parse(readText(work / "over.json"));
    EXPECT_EQ(over["state"], GAMESTATE_END);
    EXPECT_TRUE(over["board"]["gameEnded"].get<bool>());
    EXPECT_GT(over["score"].get<int>(), 0);
    bool gameOverScreen = false;
    for (auto& s : over["screens"])
        gameOverScreen = gameOverScreen || s["type"] == LayerBase::LAYER_GAMEOVER;
    EXPECT_TRUE(gameOverScreen);
    // This is the dump made after Escape. It replaced the menu.json of the first run, which was
    // parsed before the second run began.
    EXPECT_EQ(json::parse(readText(work / "menu.json"))["state"], GAMESTATE_MAIN);
    // The finished city went to the gallery in the data directory, and no picture was missing.
    EXPECT_TRUE(fs::is_regular_file(work / "data/rank/rank_1.png"));
    std::string log = readText(work / "log.txt");
    EXPECT_EQ(log.find("Could not found file"), std::string::npos) << log;
}

} // namespace
