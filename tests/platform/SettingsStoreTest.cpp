#include "PlatformTestSupport.h"

#include "engine/core/Files.h"
#include "engine/platform/SettingsStore.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace eng;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SettingsStoreTest, AbsentKeysGiveTheDefaultAndStoredOnesTheirValue) {
    test::ScratchDir dir;
    FileSettingsStore s(dir.file("settings.json"));
    EXPECT_TRUE(s.getBool("OPTION_AUDIO", true));
    EXPECT_FALSE(s.getBool("OPTION_AUDIO", false));
    EXPECT_EQ(s.getInt("TREE_SEEDS", 0), 0);
    EXPECT_FALSE(s.contains("TREE_SEEDS"));

    EXPECT_TRUE(s.setBool("OPTION_AUDIO", false));
    EXPECT_TRUE(s.setInt("TREE_SEEDS", 300));
    EXPECT_TRUE(s.setInt("negative", -7));
    EXPECT_FALSE(s.getBool("OPTION_AUDIO", true));
    EXPECT_EQ(s.getInt("TREE_SEEDS", 0), 300);
    EXPECT_EQ(s.getInt("negative", 0), -7);
    // Booleans and integers read as each other.
    EXPECT_EQ(s.getInt("OPTION_AUDIO", 5), 0);
    EXPECT_TRUE(s.getBool("TREE_SEEDS", false));
}

TEST(SettingsStoreTest, DeletedKeysAreGoneAndEverythingSurvivesAReload) {
    test::ScratchDir dir;
    std::string path = dir.file("settings.json");
    {
        FileSettingsStore s(path);
        s.setInt("rank_record_1", 300);
        s.setInt("rank_record_2", 120);
        s.setBool("OPTION_MUSIC", false);
        EXPECT_TRUE(s.remove("rank_record_2"));
        EXPECT_TRUE(s.remove("never_there"));
        EXPECT_EQ(s.getInt("rank_record_2", -1), -1);
    }
    FileSettingsStore again(path);
    EXPECT_EQ(again.getInt("rank_record_1", 0), 300);
    EXPECT_FALSE(again.contains("rank_record_2"));
    EXPECT_FALSE(again.getBool("OPTION_MUSIC", true));
}

TEST(SettingsStoreTest, CorruptFileReadsAsEmptyAndIsKeptAside) {
    test::ScratchDir dir;
    std::string path = dir.file("settings.json");
    for (std::string bad : {"{\"TREE_SEEDS\": 12", "[1, 2, 3]", "", "\x89PNG garbage"}) {
        { std::ofstream(path, std::ios::binary) << bad; }
        test::LogCatcher log;
        FileSettingsStore s(path);
        EXPECT_EQ(s.getInt("TREE_SEEDS", 7), 7) << bad;
        EXPECT_TRUE(log.contains("corrupt")) << bad;
        EXPECT_EQ(slurp(path + ".corrupt"), bad);
        // The next write starts a healthy file.
        EXPECT_TRUE(s.setInt("TREE_SEEDS", 9));
        FileSettingsStore again(path);
        EXPECT_EQ(again.getInt("TREE_SEEDS", 0), 9);
    }
}

TEST(SettingsStoreTest, EntriesOfOtherKindsAreIgnoredButKept) {
    test::ScratchDir dir;
    std::string path = dir.file("settings.json");
    { std::ofstream(path) << R"({"name": "text", "ratio": 1.5, "big": 99999999999, "TREE_SEEDS": 5})"; }
    FileSettingsStore s(path);
    EXPECT_EQ(s.getInt("name", -1), -1);
    EXPECT_EQ(s.getInt("ratio", -1), -1);
    EXPECT_EQ(s.getInt("big", -1), -1);
    EXPECT_TRUE(s.setInt("TREE_SEEDS", 6));
    std::string text = slurp(path);
    EXPECT_NE(text.find("\"text\""), std::string::npos);
    EXPECT_NE(text.find("99999999999"), std::string::npos);
}

// Files whose atomic writes fail, as on a full disk.
class FailingWrites : public Files {
public:
    bool writeFileAtomic(const std::string&, const std::string&) override { return false; }
};

TEST(SettingsStoreTest, AFailedWriteReportsFailureAndLeavesTheOldFile) {
    test::ScratchDir dir;
    std::string path = dir.file("settings.json");
    FileSettingsStore(path).setInt("TREE_SEEDS", 100);
    std::string before = slurp(path);

    setFiles(std::make_unique<FailingWrites>());
    {
        test::LogCatcher log;
        FileSettingsStore s(path);
        EXPECT_FALSE(s.setInt("TREE_SEEDS", 200));
        EXPECT_EQ(s.getInt("TREE_SEEDS", 0), 200); // the session still sees its value
        EXPECT_TRUE(log.contains("Could not write settings"));
    }
    setFiles(std::make_unique<Files>());
    EXPECT_EQ(slurp(path), before);
}

TEST(SettingsStoreTest, AKillDuringWritesLeavesTheOldOrTheNewValue) {
    test::ScratchDir dir;
    std::string path = dir.file("settings.json");
    for (int round = 0; round < 12; ++round) {
        FileSettingsStore(path).setInt("counter", 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileSettingsStore s(path);
            for (int i = 1;; ++i) {
                s.setInt("counter", i);
                s.setInt("padding_" + std::to_string(i % 50), i); // a file of some size
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        test::LogCatcher log;
        FileSettingsStore after(path);
        EXPECT_GE(after.getInt("counter", -1), 0) << "round " << round;
        EXPECT_FALSE(log.contains("corrupt")) << "round " << round;
    }
}

} // namespace
