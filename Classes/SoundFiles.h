// The game's sound files: one row per AUDIOTYPE stem and the music tracks. The game plays exactly
// these, tools/soundgen renders exactly these and the resource tests check exactly these, so the table
// lives here and nowhere else. Standard library only, because the generator includes it too.
#pragma once

#include <array>
#include <string_view>

namespace slidetown::sounds {

// Every file sits in SLIDETOWN_RES_DIR/<kFolder>/<stem><kExtension>.
inline constexpr std::string_view kFolder = "sounds";
inline constexpr std::string_view kExtension = ".mp3";

// One row of the AUDIOTYPE table; `played` is false for the rows that no event of the game plays.
struct EffectEntry {
    int type;
    std::string_view stem;
    bool played;
};

// AUDIOTYPE 0 to 37 in table order; 19 is not used and has no file.
inline constexpr std::array<EffectEntry, 37> kEffects{{
    {0, "muted", true},
    {1, "button", false},
    {2, "popup", true},
    {3, "drop", false},
    {4, "restore", false},
    {5, "line_clear", false},
    {6, "upgrade_begin", true},
    {7, "upgrade_end", false},
    {8, "upgrade", false},
    {9, "upgrade_big_end", true},
    {10, "upgrade_big", true},
    {11, "levelup", true},
    {12, "gameover", true},
    {13, "gameclear", true},
    {14, "move", true},
    {15, "merge", true},
    {16, "continue", false},
    {17, "spawn", false},
    {18, "spawn_elm", true},
    {20, "newrecord", true},
    {21, "nomoremoves", true},
    {22, "nomoremoves2", true},
    {23, "reward_bubble", false},
    {24, "reward_car", true},
    {25, "reward_busstop", true},
    {26, "reward_schoolbus", true},
    {27, "reward_truck", true},
    {28, "reward_police", true},
    {29, "reward_ambulance", true},
    {30, "reward_tractor", true},
    {31, "reward_icecream", true},
    {32, "reward_solar", true},
    {33, "reward_windpower", true},
    {34, "reward_tree", true},
    {35, "reward_ship", true},
    {36, "reward_streetlamp", true},
    {37, "fireworks", true},
}};

// MUSICTYPE 1 to 4.
inline constexpr std::array<std::string_view, 4> kMusicTracks{"music_track_01", "music_track_02",
                                                              "music_track_03", "music_track_04"};

// The stem "muted" is the near-silent start-up blip; every other file must be audible.
inline constexpr std::string_view kSilentStem = "muted";

} // namespace slidetown::sounds
