#include "PlatformTestSupport.h"

#include "engine/platform/CommandLine.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace eng;

namespace {

TEST(CommandLineTest, ReadsEveryOption) {
    std::string error;
    auto o = parseCommandLine({"--headless", "--size", "1080x1920", "--lang", "ko", "--data-dir", "/tmp/d",
                               "--seed", "42", "--script", "s.txt", "--frames", "120", "--verbose"},
                              error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->width, 1080);
    EXPECT_EQ(o->height, 1920);
    EXPECT_EQ(o->lang, "ko");
    EXPECT_EQ(o->dataDir, "/tmp/d");
    EXPECT_EQ(o->seed, 42u);
    EXPECT_EQ(o->script, "s.txt");
    EXPECT_EQ(o->frames, 120u);
    EXPECT_TRUE(o->verbose);

    o = parseCommandLine({"--size=320x480", "--frames=0", "--help", "--version"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->width, 320);
    EXPECT_EQ(o->frames, 0u);
    EXPECT_TRUE(o->help && o->version);

    o = parseCommandLine({}, error);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->headless);
    EXPECT_EQ(o->width, 0);
    EXPECT_FALSE(o->seed);
    EXPECT_FALSE(o->frames);
    EXPECT_FALSE(o->verbose);
}

TEST(CommandLineTest, BadArgumentsGiveOneLineErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"-x"}, "unknown option '-x'"},
        {{"game.txt"}, "unexpected argument 'game.txt'"},
        {{"--size"}, "option '--size' needs a size WxH"},
        {{"--size", "1080"}, "bad size '1080'"},
        {{"--size", "0x100"}, "bad size '0x100'"},
        {{"--size", "10x-5"}, "bad size '10x-5'"},
        {{"--lang", "fr"}, "unknown language 'fr'"},
        {{"--seed", "abc"}, "bad seed 'abc'"},
        {{"--seed", "-3"}, "bad seed '-3'"},
        {{"--frames", "1.5"}, "bad frame count '1.5'"},
        {{"--script"}, "option '--script' needs a file"},
        {{"--headless=yes"}, "option '--headless' takes no value"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseCommandLine(c.args, error)) << c.args[0];
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << "got: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(CommandLineTest, HelpListsEveryOptionAndTheKeys) {
    std::string help = usageText("slidetown");
    for (const char* part : {"--headless", "--size WxH", "--lang en|ko", "--data-dir DIR", "--seed N",
                             "--script FILE", "--frames N", "--verbose", "--help", "--version", "arrows",
                             "W A S D", "h j k l", "Escape", "Backspace", "F11"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

// The demo program end to end: exit codes, messages and the files a script asks for.
class ProgramTest : public ::testing::Test {
protected:
    struct Result {
        int code;
        std::string err;
        std::string out;
    };
    Result run(const std::string& args, const std::string& prefix = "") {
        std::string errFile = dir.file("stderr.txt"), outFile = dir.file("stdout.txt");
        std::string cmd = "cd '" + dir.path().string() + "' && " + prefix + " '" +
                          std::string(SLIDETOWN_RES_ROOT) + "/slidetown_demo' " + args + " 2>'" + errFile +
                          "' >'" + outFile + "'";
        int status = std::system(cmd.c_str());
        std::ifstream err(errFile), out(outFile);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                {std::istreambuf_iterator<char>(err), {}},
                {std::istreambuf_iterator<char>(out), {}}};
    }
    void SetUp() override {
        if (!std::filesystem::exists(std::string(SLIDETOWN_RES_ROOT) + "/slidetown_demo"))
            GTEST_SKIP() << "slidetown_demo not built";
    }
    test::ScratchDir dir;
};

TEST_F(ProgramTest, BadOptionsAndScriptsExitWithTwo) {
    auto r = run("--bogus");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("unknown option '--bogus'"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);

    std::ofstream(dir.file("bad.txt")) << "at 0 tap 1 2\nat 1 jump\n";
    r = run("--headless --script bad.txt");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("bad.txt: line 2: unknown command 'jump'"), std::string::npos) << r.err;

    EXPECT_EQ(run("--headless --script missing.txt").code, 2);
    r = run("--help");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, usageText("slidetown_demo"));
    r = run("--version");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string("slidetown_demo ") + SLIDETOWN_VERSION + "\n");
}

// Only warnings and errors reach stderr unless --verbose asks for everything.
TEST_F(ProgramTest, LogsWarningsByDefaultAndEverythingWhenVerbose) {
    auto r = run("--headless --frames 3 --data-dir data");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("[debug]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[info]"), std::string::npos) << r.err;
    r = run("--headless --frames 3 --data-dir data --verbose");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("[debug] Seed 1, resources in "), std::string::npos) << r.err;
}

// A run that could show nothing says why in one line and exits with 2: a window without a display,
// and a program without its resources (looked for beside it and in ../share/slidetown).
TEST_F(ProgramTest, NoDisplayOrNoResourcesStopsWithOneLine) {
    auto r = run("--frames 3 --data-dir data", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "slidetown_demo: no display found (use --headless to run without a window)\n");

    namespace fs = std::filesystem;
    fs::create_directories(dir.file("alone/bin"));
    fs::copy_file(std::string(SLIDETOWN_RES_ROOT) + "/slidetown_demo", dir.file("alone/bin/slidetown_demo"));
    std::string cmd = "cd '" + dir.path().string() + "' && alone/bin/slidetown_demo --headless --frames 3 " +
                      "--data-dir data 2>err.txt";
    int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
    std::ifstream in(dir.file("err.txt"));
    std::string err{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(err, "slidetown_demo: no res/ folder found in '" + dir.file("alone/bin") + "' or '" +
                       dir.file("alone/share/slidetown") + "'\n");
}

TEST_F(ProgramTest, DataDirectoryIsPrivateAndMustBeUsable) {
    namespace fs = std::filesystem;
    // The default follows XDG_DATA_HOME; missing parents are made private too.
    auto r = run("--headless --frames 2", "XDG_DATA_HOME='" + dir.file("xdg/share") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* d : {"xdg", "xdg/share", "xdg/share/slidetown"})
        EXPECT_EQ(fs::status(dir.file(d)).permissions() & fs::perms::all, fs::perms::owner_all) << d;
    // Nothing is left behind by the check that the directory takes files; the lock file stays.
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(dir.file("xdg/share/slidetown")))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"lock"});

    // A directory that cannot be made stops the program before it starts, with one clear line.
    std::ofstream(dir.file("plain.txt")) << "x";
    for (const char* bad : {"plain.txt", "plain.txt/data"}) {
        r = run(std::string("--headless --frames 2 --data-dir ") + bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.err.find("cannot use the data directory '" + std::string(bad) + "'"), std::string::npos)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // One that exists but takes no files (permissions bind everyone but root).
    if (::geteuid() != 0) {
        fs::create_directory(dir.file("locked"));
        fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        r = run("--headless --frames 2 --data-dir locked");
        EXPECT_EQ(r.code, 2) << r.err;
        fs::permissions(dir.file("locked"), fs::perms::owner_all);
    }
}

// One game at a time per data directory: while another process holds the lock, a second game says who
// in one line and stops before it touches anything; once the holder is gone (however it ended) the
// lock is free. A directory open to others is made private, and temporary files a crash left go.
TEST_F(ProgramTest, DataDirectoryHasOneOwnerAndStartsClean) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.file("data/rank"));
    fs::permissions(dir.file("data"), fs::perms::all);
    std::ofstream(dir.file("data/settings.json")) << R"({"TREE_SEEDS": 5})";
    std::ofstream(dir.file("data/settings.json.tmp")) << "half";
    std::ofstream(dir.file("data/rank/rank_1.png.tmp")) << "half";

    int holder[2];
    ASSERT_EQ(::pipe(holder), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another game: holds the lock until the test closes the pipe.
        int fd = ::open(dir.file("data/lock").c_str(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
        (void)!::write(fd, "4242\n", 5);
        ::close(holder[1]);
        char c;
        (void)!::read(holder[0], &c, 1);
        ::_exit(0);
    }
    ::close(holder[0]);
    for (int i = 0; i < 500 && files().readFile(dir.file("data/lock")) != "4242\n"; ++i)
        ::usleep(10000);
    auto r = run("--headless --frames 2 --data-dir data");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "slidetown_demo: the data directory 'data' is in use: another Slidetown (process 4242) is "
              "using it; only one game at a time can use it\n");
    EXPECT_TRUE(fs::exists(dir.file("data/settings.json.tmp")));
    EXPECT_EQ(fs::status(dir.file("data")).permissions() & fs::perms::all, fs::perms::all);

    ::close(holder[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    r = run("--headless --frames 2 --data-dir data");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("was writable by other users (mode 0777); made private (0700)"), std::string::npos)
        << r.err;
    EXPECT_EQ(fs::status(dir.file("data")).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(dir.file("data/settings.json.tmp")));
    EXPECT_FALSE(fs::exists(dir.file("data/rank/rank_1.png.tmp")));
    EXPECT_EQ(files().readFile(dir.file("data/settings.json")), R"({"TREE_SEEDS": 5})");
}

TEST_F(ProgramTest, HeadlessScriptWritesScreenshotsAndStateReports) {
    std::ofstream(dir.file("run.txt"))
        << "at 0.5 screenshot shots/a.png\nat 0.5 dump state.json\nat 1 quit\n";
    auto r = run("--headless --size 180x320 --data-dir data --seed 3 --script run.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    auto png = files().readFile(dir.file("shots/a.png"));
    ASSERT_TRUE(png);
    auto img = decodeImage(*png, "a.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 180);
    EXPECT_EQ(img->height, 320);
    auto report = nlohmann::json::parse(*files().readFile(dir.file("state.json")));
    EXPECT_EQ(report["frame"], 30);
    EXPECT_DOUBLE_EQ(report["time"].get<double>(), 0.5);
    // The data directory is made, private to the user.
    auto perms = std::filesystem::status(dir.file("data")).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    // --frames stops a run with no script.
    EXPECT_EQ(run("--headless --frames 5 --data-dir data").code, 0);
}

TEST_F(ProgramTest, RunsInAPortraitWindowOnAVirtualDisplay) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string display = "xvfb-run -a -s '-screen 0 1280x1024x24'";
    std::ofstream(dir.file("win.txt")) << "at 0.2 screenshot win.png\nat 0.3 key back\nat 0.4 quit\n";
    auto r = run("--script win.txt --data-dir data", display);
    ASSERT_EQ(r.code, 0) << r.err;
    auto img = decodeImage(*files().readFile(dir.file("win.png")), "win.png");
    ASSERT_TRUE(img);
    // 9:16 at 85 % of the display height.
    EXPECT_EQ(img->height, 870);
    EXPECT_EQ(img->width, 489);

    std::filesystem::remove(dir.file("win.png"));
    r = run("--size 360x640 --frames 30 --script win.txt --data-dir data", display);
    ASSERT_EQ(r.code, 0) << r.err;
    img = decodeImage(*files().readFile(dir.file("win.png")), "win.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 360);
}

TEST_F(ProgramTest, FlatFramesAreLetterboxedToPortrait) {
    // A landscape frame keeps a 3:4 portrait picture in its middle; the rest is black.
    std::ofstream(dir.file("flat.txt")) << "at 0.3 screenshot flat.png\nat 0.4 dump flat.json\nat 0.5 quit\n";
    auto r = run("--headless --size 1000x800 --data-dir data --script flat.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    auto img = decodeImage(*files().readFile(dir.file("flat.png")), "flat.png");
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 1000);
    ASSERT_EQ(img->height, 800);
    const Color4B black{0, 0, 0, 255};
    for (int x : {0, 190, 810, 999})
        EXPECT_TRUE(test::pixelNear(*img, x, 400, black, 0)) << x;
    for (int x : {210, 500, 790})
        EXPECT_FALSE(test::pixelNear(*img, x, 400, black, 8)) << x;
}

TEST_F(ProgramTest, F11TogglesFullScreenOnAVirtualDisplay) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    std::ofstream(dir.file("fs.txt"))
        << "at 0.2 screenshot a.png\nat 0.3 key f11\nat 0.8 screenshot b.png\n"
           "at 0.9 key ctrl+f11\nat 1.0 key f11\nat 1.5 screenshot c.png\nat 1.6 quit\n";
    auto r = run("--script fs.txt --data-dir data", "xvfb-run -a -s '-screen 0 1280x1024x24'");
    ASSERT_EQ(r.code, 0) << r.err;
    auto size = [&](const char* f) {
        auto img = decodeImage(*files().readFile(dir.file(f)), f);
        return img ? std::to_string(img->width) + "x" + std::to_string(img->height) : std::string("none");
    };
    EXPECT_EQ(size("a.png"), "489x870");
    // The whole screen, the frame in its middle in the shape it was laid out for (576 x 1024, so
    // x = 300 is a band); then back to the window it was.
    EXPECT_EQ(size("b.png"), "1280x1024");
    auto full = decodeImage(*files().readFile(dir.file("b.png")), "b.png");
    ASSERT_TRUE(full);
    EXPECT_TRUE(test::pixelNear(*full, 300, 512, Color4B{0, 0, 0, 255}, 0));
    EXPECT_FALSE(test::pixelNear(*full, 640, 512, Color4B{0, 0, 0, 255}, 8));
    EXPECT_EQ(size("c.png"), "489x870");
}

TEST_F(ProgramTest, WindowCarriesTheDesktopEntryIdAndItsIcon) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1 && "
                    "command -v xwininfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run, xprop or xwininfo is not installed";
    // The desktop matches a window to its entry (and icon) by the window class; task bars that go by
    // the window instead show its own icon, the entry's hicolor picture.
    // A busy machine may take seconds to open the window: look for it as long as the program runs.
    // The window is found by its title's start, which the launch changes ("Slidetown engine demo").
    std::ofstream(dir.file("wait.txt")) << "at 60 quit\n";
    std::ofstream(dir.file("probe.sh"))
        << "'" << SLIDETOWN_RES_ROOT
        << "/slidetown_demo' --script wait.txt --data-dir data >/dev/null 2>&1 &\n"
        << "pid=$!\n"
        << "while kill -0 $pid 2>/dev/null; do\n"
        << "  id=$(xwininfo -root -tree 2>/dev/null | awk '/ \"Slidetown/ {print $1; exit}')\n"
        << "  if [ -n \"$id\" ] && xprop -id \"$id\" WM_CLASS >class.txt 2>/dev/null &&\n"
        << "     xprop -id \"$id\" -notype 32c _NET_WM_ICON 2>/dev/null | cut -c1-40 >icon.txt &&\n"
        << "     grep -q '= [0-9]' icon.txt; then\n"
        << "    break\n"
        << "  fi\n"
        << "  sleep 0.1\n"
        << "done\n"
        << "kill $pid 2>/dev/null\nwait\nexit 0\n";
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && xvfb-run -a sh probe.sh").c_str()), 0);
    auto read = [&](const char* name) {
        std::ifstream in(dir.file(name));
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    EXPECT_EQ(read("class.txt"), "WM_CLASS(STRING) = \"" SLIDETOWN_APP_ID "\", \"" SLIDETOWN_APP_ID "\"\n");
    // Width and height lead the property's numbers.
    EXPECT_EQ(read("icon.txt").rfind("_NET_WM_ICON = 256, 256, ", 0), 0u) << read("icon.txt");
}

} // namespace
