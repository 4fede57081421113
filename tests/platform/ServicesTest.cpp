/*
 * Tests the small platform services: language detection, opening and sharing links, the state
 * report and the platform's default parts. Pure functions are checked against tables, while the
 * link opener is tried with a real script that writes down what it received. The report hooks, the
 * platform and the writable path are global, so the tests that change them put them back before
 * they end.
 */
#include "PlatformTestSupport.h"

#include "engine/core/Node.h"
#include "engine/platform/Device.h"
#include "engine/platform/Platform.h"
#include "engine/platform/StateReport.h"
#include "engine/platform/sdl/SdlHost.h"

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using namespace eng;

namespace {

TEST(DeviceTest, LanguagesAreNormalisedAndKoreanIsRecognised) {
    struct Case {
        const char* locale;
        const char* lang;
    } cases[] = {{"ko", "ko"},    {"ko_KR", "ko"}, {"ko_KR.UTF-8", "ko"}, {"ko-KR", "ko"}, {"kr", "ko"},
                 {"KO_kr", "ko"}, {"en_US", "en"}, {"en_KR.UTF-8", "en"}, {"C", "en"},     {"C.UTF-8", "en"},
                 {"POSIX", "en"}, {"", "en"},      {"fr_FR@euro", "fr"},  {"ko:en", "ko"}};
    // The language part decides, not the region: en_KR is English. The bare kr counts as Korean,
    // C, POSIX and an empty locale fall back to en, and a list such as ko:en yields its first
    // entry.
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeLanguage(c.locale), c.lang) << c.locale;
        EXPECT_EQ(FixedDevice(c.locale).isKorean(), std::string(c.lang) == "ko") << c.locale;
    }
}

TEST(HostTest, OnlyWebAndMailLinksAreOpened) {
    for (const char* ok : {"https://example.com/app?id=1&x=2", "http://a.b", "mailto:me@example.com"})
        EXPECT_TRUE(isOpenableUrl(ok)) << ok;
    // A scheme with nothing behind it is refused, as is a line break inside a link. A text like
    // --help could be taken by the opener as an option.
    for (const char* bad : {"", "https://", "file:///etc/passwd", "--help", "javascript:alert(1)", "ftp://x",
                            "https://a\nb", "/usr/bin/true"})
        EXPECT_FALSE(isOpenableUrl(bad)) << bad;
}

TEST(HostTest, TheOpenerGetsTheLinkAsOneArgumentWithoutAShell) {
    test::ScratchDir dir;
    std::string out = dir.file("args.txt");
    std::string opener = dir.file("opener.sh");
    {
        // The inner scope closes the script before it is started, since Linux will not execute a
        // file that is open for writing.
        std::ofstream f(opener);
        // The script writes to a .tmp file and renames it, so the wait loop below can never see
        // half an output.
        f << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out << ".tmp' && mv '" << out << ".tmp' '"
          << out << "'\n";
    }
    ::chmod(opener.c_str(), 0700);
    SdlHost host(opener);
    // A shell would split this at the semicolon, expand ${IFS} and $(id), and create the file
    // pwned. Arriving as one unchanged argument shows that none was involved.
    const std::string url = "https://example.com/?a=1;touch${IFS}" + dir.file("pwned") + "&b=$(id) 'q'";
    test::LogCatcher log;
    ASSERT_TRUE(host.openUrl(url));
    for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i) // up to ten seconds on a busy machine
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::string count, arg;
    std::getline(in, count);
    std::getline(in, arg);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(arg, url);
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
    EXPECT_FALSE(host.openUrl("file:///etc/passwd"));
    // An opener that cannot be started is reported as false by openUrl itself.
    EXPECT_FALSE(SdlHost(dir.file("no-such-opener")).openUrl("https://example.com"));
}

TEST(HostTest, RecordingHostRemembersWhatItWasAsked) {
    test::LogCatcher log;
    RecordingHost host;
    EXPECT_TRUE(host.openUrl("https://example.com"));
    host.shareText("Play Slidetown https://example.com");
    EXPECT_EQ(host.openedUrls(), std::vector<std::string>{"https://example.com"});
    EXPECT_EQ(host.sharedTexts(), std::vector<std::string>{"Play Slidetown https://example.com"});
    EXPECT_TRUE(log.contains("Share: Play Slidetown"));
}

TEST(StateReportTest, HooksAddTheirFieldsAfterFrameAndTime) {
    clearStateReportHooks();
    int a = addStateReportHook([](nlohmann::json& r) { r["score"] = 120; });
    addStateReportHook([](nlohmann::json& r) {
        // Indexing creates the missing board object, and push_back turns the still null tiles into
        // an array.
        r["board"]["tiles"].push_back({{"x", 0}, {"y", 3}, {"value", 2}});
        r["seenScore"] = r.value("score", -1); // hooks run in the order they were added
    });
    auto report = buildStateReport(42, 0.7);
    EXPECT_EQ(report["frame"], 42);
    EXPECT_DOUBLE_EQ(report["time"].get<double>(), 0.7);
    EXPECT_EQ(report["score"], 120);
    EXPECT_EQ(report["seenScore"], 120);
    EXPECT_EQ(report["board"]["tiles"][0]["value"], 2);

    // With the first hook gone the second still runs, so its fallback of -1 shows up as seenScore.
    removeStateReportHook(a);
    test::ScratchDir dir;
    // The folders deep and er do not exist yet, so writing the report has to create them.
    ASSERT_TRUE(writeStateReport(dir.file("deep/er/state.json"), 1, 0));
    auto back = nlohmann::json::parse(*files().readFile(dir.file("deep/er/state.json")));
    EXPECT_FALSE(back.contains("score"));
    EXPECT_EQ(back["seenScore"], -1);
    clearStateReportHooks();
}

TEST(PlatformTest, DefaultsAreHarmlessAndReplaceable) {
    test::ScratchDir dir;
    // The path is switched before the reset because the default settings store keeps its file in
    // the writable folder, and the test must not touch the real one.
    std::string oldWritable = files().writablePath();
    files().setWritablePath(dir.path().string());
    platform().reset();
    EXPECT_EQ(platform().device().language(), "en");
    EXPECT_EQ(platform().audio().play("/nonexistent.mp3"), kInvalidAudioId);
    EXPECT_TRUE(platform().settings().setInt("TREE_SEEDS", 5));
    EXPECT_TRUE(files().fileExists(dir.file(kSettingsFileName)));
    {
        test::LogCatcher log;
        Node n;
        EXPECT_FALSE(platform().graphics().saveNodeAsPng(n, dir.file("x.png")));
    }
    platform().setDevice(std::make_unique<FixedDevice>("ko_KR"));
    EXPECT_TRUE(platform().device().isKorean());
    platform().reset();
    files().setWritablePath(oldWritable);
}

} // namespace
