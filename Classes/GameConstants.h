// Constants every class of the game shares: fonts, file and key strings, the palette, the game
// state and the names of the events the main scene routes.
#pragma once

#include "engine/core/Math.h"

#include <array>

// Fonts.
inline constexpr const char* kFontBold = "res/fonts/AuctionGothic_Bold.ttf";    // font 0
inline constexpr const char* kFontPixel = "res/fonts/KenPixel_Mini_Square.ttf"; // font 1

// Files and settings keys.
inline constexpr const char* kLocalePath = "res/locales/";
inline constexpr const char* kRankFilePrefix = "rank/rank_";
inline constexpr const char* kRankKeyPrefix = "rank_record_";
inline constexpr const char* kOptionAudio = "OPTION_AUDIO";
inline constexpr const char* kOptionMusic = "OPTION_MUSIC";
inline constexpr const char* kBestScoreKey = "TREE_SEEDS";
// Folder inside each picture set with the Korean versions of the pictures that carry words.
inline constexpr const char* kKoreanArtFolder = "ko";

// The palette; Parts of the game name colours by index. 21–32 are the tile colours by value.
inline constexpr std::array<eng::Color3B, 33> kPalette = {{
    {255, 255, 255}, {255, 255, 0},   {242, 159, 13},  {89, 64, 29},    {24, 89, 93},    {228, 230, 53},
    {0, 255, 102},   {255, 182, 227}, {96, 96, 132},   {113, 82, 115},  {82, 114, 114},  {71, 114, 58},
    {112, 65, 99},   {226, 196, 133}, {255, 212, 112}, {187, 187, 187}, {87, 87, 87},    {35, 196, 92},
    {253, 87, 63},   {0, 186, 255},   {89, 89, 89},    {224, 205, 173}, {247, 193, 100}, {249, 165, 109},
    {247, 138, 139}, {241, 107, 131}, {107, 191, 203}, {78, 182, 234},  {55, 155, 171},  {130, 170, 128},
    {107, 186, 123}, {74, 186, 133},  {117, 152, 154},
}};

inline eng::Color3B paletteColor(int index) {
    return index >= 0 && index < static_cast<int>(kPalette.size()) ? kPalette[static_cast<size_t>(index)]
                                                                   : kPalette[0];
}

typedef int GAMESTATE;
enum : int {
    GAMESTATE_MAIN = 0,
    GAMESTATE_PLAY = 1,
    GAMESTATE_END = 2,
};

// Event names routed by the main scene.
namespace Events {
inline constexpr const char* RESTART_GAME = "RESTART_GAME";
inline constexpr const char* FORCE_EXIT_GAME = "FORCE_EXIT_GAME";
inline constexpr const char* EXIT_GAME = "EXIT_GAME";
inline constexpr const char* RESTART_CONFIRM = "RESTART_CONFIRM";
inline constexpr const char* SHOW_GAME_OPTION = "SHOW_GAME_OPTION";
inline constexpr const char* HIDE_GAME_OPTION = "HIDE_GAME_OPTION";
inline constexpr const char* SHOW_MAIN_OPTION = "SHOW_MAIN_OPTION";
inline constexpr const char* HIDE_MAIN_OPTION = "HIDE_MAIN_OPTION";
inline constexpr const char* END_GAME = "END_GAME";
inline constexpr const char* CLEAR_GAME = "CLEAR_GAME";
inline constexpr const char* SHOW_GAMEOVER = "SHOW_GAMEOVER";
inline constexpr const char* HIDE_GAMEOVER = "HIDE_GAMEOVER";
inline constexpr const char* SHOW_GAMECLEAR = "SHOW_GAMECLEAR";
inline constexpr const char* HIDE_GAMECLEAR = "HIDE_GAMECLEAR";
inline constexpr const char* SHOW_LEVELUP = "SHOW_LEVELUP";
inline constexpr const char* HIDE_LEVELUP = "HIDE_LEVELUP";
inline constexpr const char* SHOW_GALLERY = "SHOW_GALLERY";
inline constexpr const char* HIDE_GALLERY = "HIDE_GALLERY";
inline constexpr const char* SHOW_HELP = "SHOW_HELP";
inline constexpr const char* HIDE_HELP = "HIDE_HELP";
inline constexpr const char* SPAWN_REWARDITEM = "SPAWN_REWARDITEM";
inline constexpr const char* GAME_RESULT = "GAME_RESULT";
inline constexpr const char* SHOW_MAIN = "SHOW_MAIN";
inline constexpr const char* SHOW_GAME = "SHOW_GAME";
inline constexpr const char* REMOVE_PLAY = "REMOVE_PLAY";
inline constexpr const char* REMOVE_HUD = "REMOVE_HUD";
inline constexpr const char* REMOVE_GAMEOVER = "REMOVE_GAMEOVER";
inline constexpr const char* REMOVE_GAMECLEAR = "REMOVE_GAMECLEAR";
inline constexpr const char* REMOVE_GAMEOPTION = "REMOVE_GAMEOPTION";
inline constexpr const char* REMOVE_MAINOPTION = "REMOVE_MAINOPTION";
inline constexpr const char* REMOVE_LEVELUP = "REMOVE_LEVELUP";
inline constexpr const char* REMOVE_GALLERY = "REMOVE_GALLERY";
inline constexpr const char* REMOVE_HELP = "REMOVE_HELP";
inline constexpr const char* REMOVE_MESSAGEBOX = "REMOVE_MESSAGEBOX";
// The game in progress changed (a move ended, a growth step finished): time to save it.
inline constexpr const char* GAME_CHANGED = "GAME_CHANGED";
} // namespace Events
