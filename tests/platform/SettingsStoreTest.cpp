#include "PlatformTestSupport.h"

#include "engine/core/Files.h"
#include "engine/platform/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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

std::string nested(size_t depth) {
    return R"({"TREE_SEEDS": 5, "x": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Hostile files: nested far deeper than anything the store writes, or wide. Neither the read nor the
// write that follows may crash, and what is written stays about the size of what the store holds.
TEST(SettingsStoreTest, DeepNestingIsRefusedAndNothingWrittenOutgrowsWhatIsHeld) {
    test::ScratchDir dir;
    std::string path = dir.file("settings.json");
    for (size_t depth : {9, 10000, 100000}) {
        std::string text = nested(depth);
        { std::ofstream(path, std::ios::binary) << text; }
        test::LogCatcher log;
        FileSettingsStore s(path);
        EXPECT_EQ(s.getInt("TREE_SEEDS", 7), 7) << depth;
        EXPECT_TRUE(s.lost("TREE_SEEDS"));
        EXPECT_TRUE(log.contains("is corrupt")) << depth;
        EXPECT_EQ(slurp(path + ".corrupt"), text);
        ASSERT_TRUE(s.setInt("TREE_SEEDS", 9));
        EXPECT_LT(slurp(path).size(), 40u) << slurp(path);
    }
}

// Values nested a little (never written by the store) are dropped one by one, the rest is kept.
TEST(SettingsStoreTest, NestedEntriesAreDroppedAndReported) {
    test::ScratchDir dir;
    std::string path = dir.file("settings.json");
    std::string text =
        R"({"TREE_SEEDS": 5, "rank_record_2": [300], "x": {"a": [[1]]}, "OPTION_MUSIC": false})";
    { std::ofstream(path) << text; }
    test::LogCatcher log;
    FileSettingsStore s(path);
    EXPECT_EQ(s.getInt("TREE_SEEDS", 0), 5);
    EXPECT_FALSE(s.getBool("OPTION_MUSIC", true));
    EXPECT_FALSE(s.contains("rank_record_2"));
    EXPECT_TRUE(s.lost("rank_record_2"));
    EXPECT_FALSE(s.lost("TREE_SEEDS"));
    EXPECT_TRUE(log.contains("dropped 2 nested entries (rank_record_2, x)"))
        << testing::PrintToString(log.lines);
    EXPECT_EQ(slurp(path + ".corrupt"), text);
    ASSERT_TRUE(s.setInt("TREE_SEEDS", 6));
    EXPECT_EQ(nlohmann::json::parse(slurp(path)),
              nlohmann::json::parse(R"({"TREE_SEEDS": 6, "OPTION_MUSIC": false})"));
}

// Entries the store cannot give as numbers (wrong kind or range) read as lost, so that what is kept
// elsewhere under their keys is not taken for orphaned; absent and usable ones are not lost. A text
// is lost as a number but is no odd entry: the store writes texts itself, and reading them back must
// not warn on every start.
TEST(SettingsStoreTest, WrongKindsAndRangesAreLostKeys) {
    test::ScratchDir dir;
    std::string path = dir.file("settings.json");
    { std::ofstream(path) << R"({"a": "300", "b": 1.5, "c": 99999999999, "d": null, "e": 4, "f": true})"; }
    test::LogCatcher log;
    FileSettingsStore s(path);
    for (const char* key : {"a", "b", "c", "d"})
        EXPECT_TRUE(s.lost(key)) << key;
    for (const char* key : {"e", "f", "absent"})
        EXPECT_FALSE(s.lost(key)) << key;
    EXPECT_TRUE(log.contains("ignoring 3 entries that are not integers, flags or texts (b, c, d)"))
        << testing::PrintToString(log.lines);
    EXPECT_EQ(s.getString("a", ""), "300");
}

// Files whose reads fail as a file the player cannot read would (EACCES; root reads anything).
class DeniedReads : public Files {
public:
    std::optional<std::string> readFile(const std::string&, size_t, ReadFailure* why) override {
        if (why) *why = {false, "Permission denied"};
        return std::nullopt;
    }
};

// A file that is there but cannot be read is never an empty store: nothing is written over it (or
// anywhere in the data folder), and one line names the file and the reason.
TEST(SettingsStoreTest, AFileThatCannotBeReadTurnsSavingOff) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }, "a directory"},
        {"too large",
         [](const std::string& p) {
             std::ofstream(p) << "{\"TREE_SEEDS\": 500, \"pad\": \""
                              << std::string(FileSettingsStore::kMaxBytes, 'x') << "\"}";
         },
         "larger than"},
        {"permission denied",
         [](const std::string& p) {
             std::ofstream(p) << R"({"TREE_SEEDS": 500})";
             setFiles(std::make_unique<DeniedReads>());
         },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        test::ScratchDir dir;
        files().setWritablePath(dir.path().string());
        std::string path = dir.file("settings.json");
        c.make(path);
        std::string before = std::filesystem::is_regular_file(path) ? slurp(path) : "";
        test::LogCatcher log;
        {
            FileSettingsStore s(path);
            EXPECT_EQ(s.getInt("TREE_SEEDS", 8), 8) << c.name;
            EXPECT_TRUE(s.lost("rank_record_1")) << c.name;
            EXPECT_FALSE(s.setInt("TREE_SEEDS", 8)) << c.name;
            EXPECT_EQ(s.getInt("TREE_SEEDS", 0), 8) << c.name; // the session still has it
            EXPECT_TRUE(files().readOnly()) << c.name;
        }
        ASSERT_EQ(log.lines.size(), 1u) << c.name << testing::PrintToString(log.lines);
        EXPECT_NE(log.lines[0].find(path), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("running without saving"), std::string::npos) << log.lines[0];
        setFiles(std::make_unique<Files>());
        EXPECT_EQ(std::filesystem::is_regular_file(path) ? slurp(path) : "", before) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path + ".corrupt")) << c.name;
    }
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
