// Damaged files around the real program: locale tables, settings, pictures in the resources and in
// the gallery, a missing resource folder, a font of zero bytes, an unwritable data directory. Each
// time the game must start, say what it could not read, let a game be played, and keep the player's
// settings and gallery.

#include "BlockButton.h"
#include "GameConstants.h"
#include "LayerBase.h"
#include "SavedGameManager.h"
#include "StartButton.h"
#include "game/SavedGameSample.h"

#include "engine/core/Image.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A small valid picture, different for each seed.
std::string picture(int id) {
    eng::Image img = eng::Image::blank(4, 4);
    for (auto& b : img.pixels)
        b = static_cast<uint8_t>(id * 40 + 20);
    return eng::encodePng(img);
}

std::string pngHeader(uint32_t w, uint32_t h) {
    std::string p = picture(1);
    for (int i = 0; i < 4; ++i) {
        p[16 + i] = static_cast<char>(w >> (24 - 8 * i));
        p[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    return p;
}

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// A private copy of the program and its resources (hard links: damage replaces a file, never writes
// through one) and a data directory holding a best score, two options and two gallery records.
class DamagedInstall {
public:
    explicit DamagedInstall(const std::string& name)
        : _root(fs::temp_directory_path() / ("slidetown_bad_" + name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(_root);
        fs::create_directories(_root);
        fs::create_hard_link(SLIDETOWN_BINARY, _root / "slidetown");
        fs::copy(fs::path(SLIDETOWN_RES_ROOT) / "res", _root / "res",
                 fs::copy_options::recursive | fs::copy_options::create_hard_links);
        fs::create_directories(data() / "rank");
        _settings = json{{"TREE_SEEDS", 500},
                         {"rank_record_1", 500},
                         {"rank_record_2", 300},
                         {"OPTION_MUSIC", false},
                         {"OPTION_AUDIO", true}};
        put(data() / "settings.json", _settings.dump(2));
        put(data() / "rank/rank_1.png", picture(1));
        put(data() / "rank/rank_2.png", picture(2));
    }
    ~DamagedInstall() {
        std::system(("chattr -i '" + data().string() + "' 2>/dev/null").c_str());
        fs::permissions(data(), fs::perms::owner_all, fs::perm_options::add);
        if (!testing::Test::HasFailure()) fs::remove_all(_root);
    }

    fs::path res() const { return _root / "res"; }
    fs::path data() const { return _root / "data"; }
    const json& settings() const { return _settings; }
    // Replaces a file (or makes one) with new content.
    static void put(const fs::path& p, const std::string& content) {
        fs::remove(p);
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

    int run(const std::string& script, const std::string& args) {
        put(_root / "script.txt", script);
        std::string cmd = "cd '" + _root.string() + "' && " + _runAs +
                          "./slidetown --headless --data-dir data --script script.txt " + args +
                          " >>log.txt 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    json dump(const std::string& file) const {
        auto j = json::parse(readAll(_root / file), nullptr, false);
        return j.is_discarded() ? json::object() : j;
    }
    std::string log() const { return readAll(_root / "log.txt"); }
    // Later runs are a player's, for whom permissions hold (root reads any file): as root, the
    // install becomes nobody's and the game runs as nobody.
    void runAsPlayer() {
        if (::geteuid() != 0) return;
        std::system(("chown -R 65534:65534 '" + _root.string() + "'").c_str());
        _runAs = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }

private:
    fs::path _root;
    json _settings;
    std::string _runAs;
};

std::string tapOf(const json& dump, int screen, int id) {
    for (auto& b : dump.value("buttons", json::array()))
        if (b.value("screen", -1) == screen && b.value("id", -1) == id)
            return std::to_string(b["tap"][0].get<double>()) + " " +
                   std::to_string(b["tap"][1].get<double>());
    return "";
}

struct BadInput {
    friend void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::function<void(DamagedInstall&)> damage;
    const char* logs; // a line the game must write about it (a regular expression)
    const char* args = "--size 1080x1920";
    // The settings file is there but cannot be read: the game runs without saving and changes nothing.
    bool unreadable = false;
};

class BadInputSurvived : public testing::TestWithParam<BadInput> {};

// Every picture and the settings file of the data directory, by name.
std::map<std::string, std::string> dataFiles(const DamagedInstall& d) {
    std::map<std::string, std::string> out;
    for (const char* name : {"settings.json", "rank/rank_1.png", "rank/rank_2.png"})
        out[name] = readAll(d.data() / name);
    return out;
}

bool logHas(const std::string& log, const std::string& pattern) {
    std::regex re(pattern);
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, re)) return true;
    return false;
}

TEST_P(BadInputSurvived, GameStartsLogsPlaysAndKeepsTheData) {
    const BadInput& c = GetParam();
    DamagedInstall install(c.name);
    auto before = dataFiles(install);
    c.damage(install);
    auto damaged = dataFiles(install);
    std::string args = std::string("--seed 3 ") + c.args;

    ASSERT_EQ(install.run("at 3 dump menu.json\nat 3.1 quit\n", args), 0) << install.log();
    json menu = install.dump("menu.json");
    EXPECT_EQ(menu.value("state", -1), 0) << install.log();
    std::string start = tapOf(menu, LayerBase::LAYER_PLAY, StartButton::BUTTON_BASIC),
                gallery = tapOf(menu, LayerBase::LAYER_PLAY, BlockButton::BUTTON_GALLERY);
    ASSERT_FALSE(start.empty()) << menu.dump();
    ASSERT_FALSE(gallery.empty()) << menu.dump();

    // Open the gallery (its first page shows record 1) and come back, then play a few moves.
    std::string script = "at 3.2 tap " + gallery + "\nat 5 dump gallery.json\n";
    script += "at 5.1 key back\nat 6.5 tap " + start + "\n";
    const char* dirs[] = {"left", "down", "right", "up"};
    for (int i = 0; i < 12; ++i)
        script += "at " + std::to_string(8 + i * 0.4) + " swipe " + dirs[i % 4] + "\n";
    script += "at 13.5 dump game.json\nat 13.6 quit\n";
    ASSERT_EQ(install.run(script, args), 0) << install.log();

    bool scoresLost = damaged["settings.json"] != before["settings.json"] && !c.unreadable;
    EXPECT_EQ(install.dump("gallery.json").value("gallery", 0), scoresLost || c.unreadable ? 0 : 2);
    json game = install.dump("game.json");
    EXPECT_EQ(game.value("state", -1), 1) << install.log();
    EXPECT_GE(game["board"]["tiles"].size(), 2u) << game.dump();
    EXPECT_GT(game.value("score", 0), 0) << "no merge in twelve swipes";
    EXPECT_TRUE(logHas(install.log(), c.logs)) << "expected a line matching '" << c.logs << "':\n"
                                               << install.log();

    // What the damage left alone is still there, unchanged.
    auto after = dataFiles(install);
    if (c.unreadable) {
        EXPECT_EQ(after, damaged);
        for (const char* name : {"settings.json.corrupt", "rank/rank_1.png.kept", "rank/rank_2.png.kept"})
            EXPECT_FALSE(fs::exists(install.data() / name)) << name;
        return;
    }
    for (auto& [name, content] : before)
        if (damaged[name] == content && !scoresLost) {
            EXPECT_EQ(after[name], content) << name;
        }
    auto stored = json::parse(after["settings.json"], nullptr, false);
    ASSERT_TRUE(stored.is_object()) << "settings file does not parse";
    if (!scoresLost) {
        EXPECT_EQ(stored, install.settings());
    } else {
        // The damaged store is kept aside for whoever wants to look at it, and so are the pictures
        // whose scores it held.
        EXPECT_EQ(readAll(install.data() / "settings.json.corrupt"), damaged["settings.json"]);
        for (const char* name : {"rank/rank_1.png", "rank/rank_2.png"})
            EXPECT_EQ(readAll(install.data() / (std::string(name) + ".kept")), before[name]) << name;
    }
}

const BadInput kBadInputs[] = {
    {"LocaleTruncated",
     [](DamagedInstall& d) {
         std::string xml = readAll(d.res() / "locales/en.xml");
         DamagedInstall::put(d.res() / "locales/en.xml", xml.substr(0, xml.size() / 2));
     },
     "Malformed property list .*en\\.xml"},
    {"LocaleMissing", [](DamagedInstall& d) { fs::remove(d.res() / "locales/en.xml"); },
     "warning.*Could not found file : res/locales/en\\.xml"},
    {"LocaleEmpty", [](DamagedInstall& d) { DamagedInstall::put(d.res() / "locales/en.xml", ""); },
     "en\\.xml has no top-level dict"},
    {"LocaleBinary",
     [](DamagedInstall& d) { DamagedInstall::put(d.res() / "locales/en.xml", randomBytes(5000, 1)); },
     "Malformed property list .*en\\.xml"},
    {"LocaleHuge",
     [](DamagedInstall& d) {
         std::string xml = "<plist><dict>";
         while (xml.size() < (70u << 20))
             xml += "<key>k" + std::to_string(xml.size()) + "</key><string>" + std::string(200, 'x') +
                    "</string>";
         DamagedInstall::put(d.res() / "locales/en.xml", xml + "</dict></plist>");
     },
     "File too large, not read: .*en\\.xml"},
    {"LocaleKoreanBinary",
     [](DamagedInstall& d) { DamagedInstall::put(d.res() / "locales/kr.xml", randomBytes(100000, 4)); },
     "Malformed property list .*kr\\.xml", "--size 1080x1920 --lang ko"},
    {"SettingsGarbage",
     [](DamagedInstall& d) { DamagedInstall::put(d.data() / "settings.json", randomBytes(3000, 2)); },
     "settings\\.json is corrupt"},
    {"SettingsEmpty", [](DamagedInstall& d) { DamagedInstall::put(d.data() / "settings.json", ""); },
     "settings\\.json is corrupt"},
    {"SettingsNestedDeep",
     [](DamagedInstall& d) {
         std::string text = d.settings().dump();
         text.pop_back();
         DamagedInstall::put(d.data() / "settings.json",
                             text + ", \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
     },
     "settings\\.json is corrupt"},
    {"SettingsDirectory",
     [](DamagedInstall& d) {
         fs::remove(d.data() / "settings.json");
         DamagedInstall::put(d.data() / "settings.json" / "inside", "x");
     },
     "Cannot read settings file .*settings\\.json \\(a directory is in its place\\); running without saving",
     "--size 1080x1920", true},
    {"SettingsTooLarge",
     [](DamagedInstall& d) {
         json big = d.settings();
         big["pad"] = std::string(5u << 20, 'x');
         DamagedInstall::put(d.data() / "settings.json", big.dump());
     },
     "Cannot read settings file .*settings\\.json \\(larger than .*\\); running without saving",
     "--size 1080x1920", true},
    {"SettingsNoPermission",
     [](DamagedInstall& d) {
         fs::permissions(d.data() / "settings.json", fs::perms::none);
         d.runAsPlayer();
     },
     "Cannot read settings file .*settings\\.json \\(Permission denied\\); running without saving",
     "--size 1080x1920", true},
    {"ResourcePictureTruncated",
     [](DamagedInstall& d) {
         std::string png = readAll(d.res() / "HDR/ui/frame_score.png");
         DamagedInstall::put(d.res() / "HDR/ui/frame_score.png", png.substr(0, png.size() / 3));
     },
     "warning.*frame_score\\.png"},
    {"ResourcePictureZeroBytes",
     [](DamagedInstall& d) { DamagedInstall::put(d.res() / "HDR/ui/frame_score.png", ""); },
     "warning.*frame_score\\.png"},
    {"ResourcePictureOversized",
     [](DamagedInstall& d) {
         DamagedInstall::put(d.res() / "HDR/ui/frame_score.png", pngHeader(20000, 20000));
     },
     "warning.*frame_score\\.png"},
    {"ResourcePictureWrongFormat",
     [](DamagedInstall& d) {
         DamagedInstall::put(d.res() / "HDR/ui/background.jpg", readAll(d.res() / "locales/en.xml"));
     },
     "warning.*background\\.jpg"},
    {"GalleryPictureTruncated",
     [](DamagedInstall& d) { DamagedInstall::put(d.data() / "rank/rank_1.png", picture(1).substr(0, 30)); },
     "warning.*rank_1\\.png"},
    {"GalleryPictureZeroBytes",
     [](DamagedInstall& d) { DamagedInstall::put(d.data() / "rank/rank_1.png", ""); },
     "warning.*rank_1\\.png"},
    {"GalleryPictureOversized",
     [](DamagedInstall& d) { DamagedInstall::put(d.data() / "rank/rank_1.png", pngHeader(9000, 9000)); },
     "warning.*rank_1\\.png"},
    {"GalleryPictureWrongFormat",
     [](DamagedInstall& d) { DamagedInstall::put(d.data() / "rank/rank_1.png", randomBytes(400, 3)); },
     "warning.*rank_1\\.png"},
    {"ResourceFolderMissing", [](DamagedInstall& d) { fs::remove_all(d.res() / "SD/effects"); },
     "Could not found file : effects/", "--size 320x480"},
    {"FontZeroBytes",
     [](DamagedInstall& d) { DamagedInstall::put(d.res() / "fonts/AuctionGothic_Bold.ttf", ""); },
     "Font unreadable or empty: .*AuctionGothic_Bold\\.ttf"},
};

INSTANTIATE_TEST_SUITE_P(BadInput, BadInputSurvived, testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// A saved game that cannot be resumed: the menu starts and says why in one line, the file is moved
// aside (or, when it cannot even be read, left where it is and never saved over), and the best score
// and the gallery are as they were.
struct BadSavedGame {
    friend void PrintTo(const BadSavedGame& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::function<void(const fs::path& file)> damage;
    const char* logs;
    bool setAside = true; // else left as it is
};

class BadSavedGameRefused : public testing::TestWithParam<BadSavedGame> {};

std::string savedGameWith(const std::function<void(json&)>& change) {
    json j = savedGameSample().toJson();
    change(j);
    return j.dump();
}

TEST_P(BadSavedGameRefused, MenuStartsTheFileIsSetAsideAndTheDataKept) {
    const BadSavedGame& c = GetParam();
    DamagedInstall install(std::string("SavedGame") + c.name);
    auto before = dataFiles(install);
    const fs::path file = install.data() / SavedGameManager::kFileName;
    c.damage(file);
    std::string damaged = fs::is_regular_file(file) ? readAll(file) : "";

    ASSERT_EQ(install.run("at 1 dump menu.json\nat 1.1 quit\n", "--size 360x640"), 0) << install.log();
    json menu = install.dump("menu.json");
    EXPECT_EQ(menu.value("state", -1), GAMESTATE_MAIN);
    EXPECT_EQ(menu.value("gallery", 0), 2);
    EXPECT_EQ(menu.value("best", 0), 500);
    EXPECT_TRUE(logHas(install.log(), c.logs)) << "expected a line matching '" << c.logs << "':\n"
                                               << install.log();
    if (c.setAside) {
        EXPECT_EQ(readAll(install.data() / (std::string(SavedGameManager::kFileName) + ".corrupt")), damaged);
        EXPECT_FALSE(fs::exists(file));
    } else {
        EXPECT_TRUE(fs::exists(file));
        if (!damaged.empty()) {
            EXPECT_EQ(readAll(file), damaged);
        }
    }
    EXPECT_EQ(dataFiles(install), before);
}

const BadSavedGame kBadSavedGames[] = {
    {"Garbage", [](const fs::path& f) { DamagedInstall::put(f, randomBytes(3000, 5)); },
     "Saved game .*savedgame\\.json not resumed \\(not JSON\\); kept as .*savedgame\\.json\\.corrupt"},
    {"Truncated",
     [](const fs::path& f) {
         std::string good = savedGameWith([](json&) {});
         DamagedInstall::put(f, good.substr(0, good.size() / 2));
     },
     "not resumed \\(not JSON\\)"},
    {"NestedDeep",
     [](const fs::path& f) { DamagedInstall::put(f, std::string(200000, '[') + std::string(200000, ']')); },
     "not resumed \\(not a saved game\\)"},
    {"FromANewerVersion",
     [](const fs::path& f) { DamagedInstall::put(f, savedGameWith([](json& j) { j["version"] = 7; })); },
     "not resumed \\(saved by a newer version \\(7\\)\\)"},
    {"AnotherBoardSize",
     [](const fs::path& f) {
         DamagedInstall::put(f, savedGameWith([](json& j) { j["board"]["size"] = 5; }));
     },
     "not resumed \\(a board of another size \\(5\\)\\)"},
    {"AnotherProgramsFile", [](const fs::path& f) { DamagedInstall::put(f, R"({"TREE_SEEDS": 9999})"); },
     "not resumed \\(not a saved game\\)"},
    {"OutOfRange",
     [](const fs::path& f) {
         DamagedInstall::put(f, savedGameWith([](json& j) { j["board"]["tiles"][0] = {0, 0, 3}; }));
     },
     "not resumed \\(a tile has no tile value\\)"},
    {"TooLarge", [](const fs::path& f) { DamagedInstall::put(f, std::string(3u << 20, ' ')); },
     "Saved game .*savedgame\\.json could not be read", false},
    {"ADirectoryInItsPlace", [](const fs::path& f) { fs::create_directories(f / "x"); },
     "Saved game .*savedgame\\.json could not be read", false},
};

INSTANTIATE_TEST_SUITE_P(BadSavedGame, BadSavedGameRefused, testing::ValuesIn(kBadSavedGames),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing is saved over a saved game that could not be read: a game played meanwhile is not kept.
TEST(BadSavedGame, AnUnreadableFileIsNeverSavedOver) {
    DamagedInstall install("SavedGameUnreadable");
    const fs::path file = install.data() / SavedGameManager::kFileName;
    DamagedInstall::put(file, std::string(3u << 20, ' '));
    ASSERT_EQ(install.run("at 3 dump menu.json\nat 3.1 quit\n", "--size 360x640"), 0) << install.log();
    std::string start = tapOf(install.dump("menu.json"), LayerBase::LAYER_PLAY, StartButton::BUTTON_BASIC);
    ASSERT_EQ(install.run("at 3 tap " + start + "\nat 4 swipe left\nat 4.5 swipe up\nat 5 dump game.json\n",
                          "--size 360x640"),
              0)
        << install.log();
    EXPECT_EQ(install.dump("game.json").value("state", -1), GAMESTATE_PLAY);
    EXPECT_EQ(readAll(file), std::string(3u << 20, ' '));
    EXPECT_FALSE(fs::exists(install.data() / (std::string(SavedGameManager::kFileName) + ".tmp")));
}

// A data directory the game cannot write to: the program says so and stops before touching it, so
// nothing stored there is lost.
TEST(BadInput, UnwritableDataDirectoryIsLeftAlone) {
    DamagedInstall install("DataDirReadOnly");
    auto before = dataFiles(install);
    // Root ignores permissions but not the immutable flag.
    if (std::system(("chattr +i '" + install.data().string() + "' 2>/dev/null").c_str()) != 0)
        fs::permissions(install.data(), fs::perms::owner_read | fs::perms::owner_exec);
    int code = install.run("at 3 dump menu.json\nat 3.1 quit\n", "--size 320x480");
    EXPECT_TRUE(code == 2 || code == 0) << install.log();
    EXPECT_TRUE(logHas(install.log(), "data directory")) << install.log();
    EXPECT_EQ(dataFiles(install), before);
}

// Two games on one data directory (a double launch from the desktop): the second says so and stops
// before it touches anything; once the first is killed, the system has dropped its lock and the next
// game starts.
TEST(BadInput, ASecondGameOnTheSameDataDirectoryStops) {
    DamagedInstall install("TwoGames");
    auto before = dataFiles(install);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        if (::chdir(install.data().parent_path().c_str()) == 0 && std::freopen("/dev/null", "w", stderr))
            ::execl("./slidetown", "slidetown", "--headless", "--data-dir", "data", "--frames", "100000000",
                    static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string owner = std::to_string(first) + "\n";
    for (int i = 0; i < 1000 && readAll(install.data() / "lock") != owner; ++i)
        ::usleep(10000);
    ASSERT_EQ(readAll(install.data() / "lock"), owner);

    EXPECT_EQ(install.run("at 3 dump menu.json\nat 3.1 quit\n", "--size 320x480"), 2);
    EXPECT_TRUE(logHas(install.log(), "the data directory 'data' is in use: another Slidetown \\(process " +
                                          std::to_string(first) + "\\) is using it"))
        << install.log();
    EXPECT_FALSE(fs::exists(install.data().parent_path() / "menu.json"));
    EXPECT_EQ(dataFiles(install), before);

    ::kill(first, SIGKILL);
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_EQ(install.run("at 3 dump menu.json\nat 3.1 quit\n", "--size 320x480"), 0) << install.log();
    EXPECT_EQ(install.dump("menu.json").value("state", -1), GAMESTATE_MAIN);
}

// Crafted headers that made the picture decoder write past its tables or ask for gigabytes.
TEST(BadPictureData, OverrunningHeadersAreRefused) {
    // A JPEG Huffman table claiming 16 × 32 symbols, more than the 256 a table holds.
    std::string jpeg = "\xFF\xD8\xFF\xC4";
    jpeg += std::string("\x00\x13\x00", 3) + std::string(16, '\x20') + std::string(600, '\x01');
    // A PNG whose second chunk claims 2 GB.
    std::string png =
        picture(1).substr(0, 33) + std::string("\x7F\xFF\xFF\xF0IDAT", 8) + std::string(40, '\0');
    for (const std::string& data : {jpeg, png})
        EXPECT_FALSE(eng::decodeImage(data, "crafted"));
    // The real pictures still decode.
    for (const char* name : {"res/SD/ui/background.jpg", "res/SD/ui/frame_score.png"})
        EXPECT_TRUE(eng::decodeImage(readAll(fs::path(SLIDETOWN_RES_ROOT) / name), name)) << name;
}

} // namespace
