// The rules module on its own: the spawn stream is pinned, records survive their JSON form, a replay
// continues a game exactly, and a record that was changed in any way no longer verifies.

#include "rules/GameRecord.h"
#include "rules/Game.h"
#include "rules/PlayerName.h"

#include "support/PlayedGames.h"

#include <gtest/gtest.h>

#include <functional>

using namespace rules;

TEST(SpawnStream, DrawsTheSameNumbersEverywhere) {
    // Records replay only while these stay as they are: a change here breaks every stored game.
    SpawnStream s(0);
    // Both draws come from one stream object, so the second value also pins how the state moves on
    // after the first draw.
    EXPECT_EQ(s.next(), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(s.next(), 0x6e789e6aa1b965f4ULL);
    SpawnStream t(1234567);
    // The three draws share one stream, which makes their order part of the expectation: swapping
    // or dropping one changes what the later ones return.
    EXPECT_EQ(t.integer(0, 3), 1);
    EXPECT_EQ(t.integer(0, 3), 1);
    EXPECT_DOUBLE_EQ(t.real(), 0.53220730406241923);
    // The city kind is part of the stream: the same seed opens differently on another kind.
    Game town = Game::start(CityKind::Town, 42), farm = Game::start(CityKind::Farm, 42);
    // Vectors compare element by element, so this pins the order in which tiles() lists the two
    // opening tiles as well as their places and values.
    EXPECT_EQ(town.board().tiles(), (std::vector<Tile>{{{3, 1}, 2}, {{0, 0}, 2}}));
    EXPECT_EQ(farm.board().tiles(), (std::vector<Tile>{{{0, 1}, 2}, {{3, 3}, 2}}));
}

TEST(GameRecord, JsonRoundTripKeepsEveryField) {
    // 4294967295 is the largest 32-bit seed; it would come back changed if the JSON form passed it
    // through a signed 32-bit number.
    for (uint32_t seed : {0u, 7u, 4294967295u}) {
        Game g = playedGame(seed);
        ASSERT_TRUE(g.isOver());
        const GameRecord& r = g.record();
        // The record is held against the live game first, because a wrong total would survive the
        // round trip unnoticed.
        EXPECT_EQ(r.score, g.score());
        EXPECT_EQ(r.highestTile, g.board().highestValue());
        std::string error;
        // Going through dump() and parse() tests the written text, with the number types the
        // parser picks, and not just the object toJson built in memory.
        auto back = recordFromJson(nlohmann::json::parse(toJson(r).dump()), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, r);
    }
}

TEST(GameRecord, MovesPackThreeToACharacterAndReadBackOnlyInThatForm) {
    using D = Direction;
    // Four directions need two bits each, so a six-bit character holds three moves. Five moves
    // take two characters, the second only partly filled.
    std::vector<D> moves = {D::Down, D::Up, D::Right, D::Left, D::Down};
    std::string text = encodeMoves(moves);
    EXPECT_EQ(text.size(), 2u);
    // The count has to travel with the text: four, five and six moves all take two characters.
    EXPECT_EQ(decodeMoves(text, moves.size()), moves);
    EXPECT_EQ(encodeMoves({}), "");
    EXPECT_EQ(decodeMoves("", 0), std::vector<D>{});

    // Refusing loose forms leaves one text per list of moves. In the last case "E" is 4 in base64,
    // binary 000100: one move uses two bits at an end of the character, and the bit that is set
    // lies outside them.
    const std::pair<std::string, size_t> refused[] = {
        {text, 4},                    // one character too many for the count
        {text, 7},                    // one too few
        {text.substr(0, 1) + "=", 5}, // not of the alphabet
        {text.substr(0, 1) + "/", 5}, // the other base64 alphabet
        {"E", 1},                     // bits past the last move are set
    };
    for (const auto& [bad, count] : refused)
        EXPECT_FALSE(decodeMoves(bad, count)) << bad << " / " << count;
}

TEST(GameRecord, HostileJsonIsRefusedWithAReason) {
    // Thirty moves pack into ten characters. The moveCount of 31 below would need an eleventh,
    // while the ten exclamation marks have the right length and fail on their alphabet alone.
    const nlohmann::json good = toJson(playedGame(5, CityKind::City, 30).record());
    // Works on a copy of the good record, so each case differs from it in one key and the reason
    // can only come from that key.
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json j = good;
        j[key] = std::move(value);
        return j;
    };
    auto without = [&](const char* key) {
        nlohmann::json j = good;
        j.erase(key);
        return j;
    };
    // The exact reasons keep wrong type and wrong range apart: 1.5 is no integer, while
    // 18446744073709551615 is one and must not wrap into a valid seed. A score of 3000000000 is
    // past the signed 32-bit maximum of 2147483647.
    const std::pair<nlohmann::json, std::string> cases[] = {
        {nlohmann::json::array(), "record is not an object"},
        {nlohmann::json("text"), "record is not an object"},
        {with("version", 2), "unknown record version 2"},
        {with("version", "1"), "missing or non-integer version"},
        {without("version"), "missing or non-integer version"},
        {with("city", "moon"), "unknown city kind"},
        {with("city", 1), "unknown city kind"},
        {with("seed", -1), "seed out of range"},
        {with("seed", 4294967296LL), "seed out of range"},
        {with("seed", 18446744073709551615ULL), "seed out of range"},
        {with("seed", 1.5), "missing or non-integer seed"},
        {with("moveCount", 200001), "moveCount out of range"},
        {with("moveCount", 31), "moves do not match moveCount"},
        {with("moves", nullptr), "missing moves"},
        {with("moves", "!!!!!!!!!!"), "moves do not match moveCount"},
        {with("score", -5), "score out of range"},
        {with("score", 3000000000LL), "score out of range"},
        {without("highestTile"), "missing or non-integer highestTile"},
        {with("over", 1), "missing over"},
    };
    for (const auto& [json, reason] : cases) {
        std::string error;
        EXPECT_FALSE(recordFromJson(json, error)) << json.dump();
        EXPECT_EQ(error, reason) << json.dump();
    }
    std::string error;
    // The third argument lowers the move limit: the unchanged record has 30 moves, one more than
    // the 29 allowed here.
    EXPECT_FALSE(recordFromJson(good, error, 29));
    EXPECT_EQ(error, "moveCount out of range");
}

TEST(Replay, AValidRecordVerifiesAndEveryChangeIsCaught) {
    const GameRecord valid = playedGame(2024).record();
    // The edits below index the middle move and drop the last one, so the game must not be empty
    // or trivially short.
    ASSERT_GT(valid.moves.size(), 50u);
    // verify returns an empty result when the replay agrees with the record, and a fault
    // otherwise; false therefore means valid.
    EXPECT_FALSE(verify(valid));

    struct Case {
        const char* what;
        std::function<void(GameRecord&)> change;
    };
    const Case cases[] = {
        {"score", [](GameRecord& r) { r.score += 4; }},
        {"highest tile", [](GameRecord& r) { r.highestTile *= 2; }},
        {"end", [](GameRecord& r) { r.over = !r.over; }},
        {"seed", [](GameRecord& r) { r.seed += 1; }},
        {"city kind", [](GameRecord& r) { r.city = CityKind::Town; }},
        {"version", [](GameRecord& r) { r.version = 2; }},
        {"one move", [](GameRecord& r) { r.moves[r.moves.size() / 2] = Direction::Left; }},
        {"a move added", [](GameRecord& r) { r.moves.push_back(Direction::Up); }},
        {"the last move dropped", [](GameRecord& r) { r.moves.pop_back(); }},
    };
    for (const auto& c : cases) {
        GameRecord r = valid;
        c.change(r);
        // Without a real change verify would rightly find nothing and the case would fail for the
        // wrong reason.
        if (r == valid) r.moves[r.moves.size() / 2] = Direction::Right; // it was Left already
        auto fault = verify(r);
        ASSERT_TRUE(fault) << c.what;
        // Moves count from zero, so an index equal to the size names no move; it leaves room for a
        // fault seen only after the last one, such as a wrong score.
        EXPECT_LE(fault->move, r.moves.size()) << c.what;
    }
}

TEST(Replay, NamesTheFirstMoveThatCannotBePlayed) {
    // A game whose second left changes nothing, then one more move the replay never reaches.
    bool found = false;
    for (uint32_t seed = 0; seed < 100 && !found; ++seed) {
        Game g = Game::start(CityKind::Town, seed);
        g.move(Direction::Left);
        // The second left is tried on a copy, so g and its record stay at the single move made so
        // far.
        if (Game probe = g; probe.slide(Direction::Left).moved) continue;
        found = true;
        GameRecord r = g.record();
        // Added straight to the record, since the game itself would not have taken the useless
        // left. It becomes move 1, after the opening left at 0.
        r.moves.insert(r.moves.end(), {Direction::Left, Direction::Up});
        auto fault = verify(r);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->move, 1u);
        EXPECT_EQ(fault->reason, "move changes nothing");
    }
    // Guards against a search that finds no fitting seed and so checks nothing.
    ASSERT_TRUE(found);
    GameRecord ended = playedGame(3).record();
    ended.moves.push_back(Direction::Down);
    auto fault = verify(ended);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->move, ended.moves.size() - 1);
    EXPECT_EQ(fault->reason, "move after the end of the game");
}

TEST(Replay, AGameReplayedFromItsRecordGoesOnExactlyAsTheOriginal) {
    Game whole = playedGame(77, CityKind::City);
    // A reference into the record of whole, which must stay unchanged while the loop reads it.
    const auto& all = whole.record().moves;
    // The cuts cover resuming before any move, after the first, partway through and with a single
    // move left.
    for (size_t cut : {size_t{0}, size_t{1}, all.size() / 3, all.size() - 1}) {
        Game part = Game::start(CityKind::City, 77);
        for (size_t i = 0; i < cut; ++i)
            part.move(all[i]);
        // Only the record is handed over, so replay has to bring the spawn stream to the same
        // point as well as the board; otherwise tiles spawned after the cut would differ.
        Replay resumed = replay(part.record());
        ASSERT_FALSE(resumed.fault);
        EXPECT_EQ(resumed.game.board(), part.board());
        for (size_t i = cut; i < all.size(); ++i)
            ASSERT_TRUE(resumed.game.move(all[i]).moved) << "move " << i << " after a cut at " << cut;
        EXPECT_EQ(resumed.game.board(), whole.board());
        EXPECT_EQ(resumed.game.record(), whole.record());
        EXPECT_EQ(resumed.game.highestMerged(), whole.highestMerged());
    }
}

TEST(Names, PrintableOneToTwentyCharacters) {
    // Length counts characters, not bytes: the last Korean name has 20 characters but takes 60
    // bytes in UTF-8. Spaces inside a name are fine.
    for (const char* ok : {"a", "Alice", "플레이어", "Ünïcødé name", "x y", "12345678901234567890",
                           "한국어이름은스무자까지입니다가나다라마바"})
        EXPECT_TRUE(isPlayerName(ok)) << ok;
    // The digits here number 21, one past the limit. In the last entry the hex escape ends before
    // the "i", which is no hex digit; a letter from a to f there would be read into the escape.
    for (const char* bad : {"", " ", "trailing ", "123456789012345678901", "new\nline", "del\x7f",
                            "\xe2\x80\xa8", "\xef\xbf\xbe", "\xff", "\xe2\x81\xa6iso"})
        EXPECT_FALSE(isPlayerName(bad)) << bad;
}
