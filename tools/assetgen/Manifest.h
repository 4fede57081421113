// The list of every picture the game loads: name, size in the 320 x 480 design space and what draws it.
// Shared by the generator and by the resource test, so it depends on nothing but the standard library
// and the game's own list of city picture names.
#pragma once

#include "Classes/CityPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace assetgen {

// What draws a picture; the generator maps each kind to one drawing function.
enum class Art {
    TileField,    // a = 0 base cell, 1 play cell, 2 tile
    LevelBadge,   //
    MaskRight,    //
    MaskLeft,     //
    Terrain,      // a = field type, b = 1 farm
    BuildBase,    // a = town (0 basic, 1 farm, 2 skyscraper)
    BuildLevel,   // a = town (0 basic, 1 farm), b = level, c = shape, d = 1 left
    TowerPiece,   // a = piece (1 begin, 2 floor, 3 roof), b = shape, d = 1 left
    Crane,        // d = 1 left
    TowerEnd,     // a = variant 1..4
    Vehicle,      // a = vehicle kind (1..10), b = direction (0 up, 1 down, 2 right, 3 left)
    Decoration,   // a = decoration kind, b = turbine frame
    NewBadge,     //
    BuildDust,    // a = frame
    Fireworks,    // a = frame
    Spark,        //
    Coin,         // a = frame
    Background,   //
    Title,        //
    Airplane,     //
    Cloud,        //
    Banner,       // a = 0 no more moves, 1 perfect, 2 game over, 3 game clear
    Frame,        // a = FrameKind
    SwitchTrack,  //
    SwitchKnob,   //
    Icon,         // a = IconKind
    TileIcon,     // a = board button type
    BlockButton,  // a = 1 hover
    StartButton,  // a = city kind 1..3, 0 = hover
    StartIcon,    // a = city kind 1..3
    ScorePlate,   //
    Ribbon,       //
    Arrow,        // a = 1 left, 2 right
    GalleryEmpty, //
    Help,         // a = 1 Korean
    Showcase,     // a = 1..4
    RewardThumb,  // a = RewardThumbKind
};

enum FrameKind {
    kFramePopup,
    kFrameOverlay,
    kFrameLevelUp,
    kFrameButtonLeft,
    kFrameButtonRight,
    kFrameButtonUp,
    kFrameButtonDown,
    kFrameButtonScale,
    kFramePanel
};

enum IconKind { kIconClose, kIconPeoples, kIconCash, kIconBest };

enum RewardThumbKind {
    kThumbSedan,
    kThumbBusStop,
    kThumbTraffic,
    kThumbStreetLamp,
    kThumbSchoolBus,
    kThumbUpTree,
    kThumbAmbulance,
    kThumbTree,
    kThumbPolice,
    kThumbSolar,
    kThumbShip,
    kThumbTractor,
    kThumbTruck,
    kThumbFarmTree,
    kThumbTurbine
};

struct ArtEntry {
    std::string name; // relative to the set folder, e.g. "fields/tile_field_board.png"
    double width;     // design size
    double height;
    Art art;
    int a = 0, b = 0, c = 0, d = 0;
    bool korean = false; // the words in the picture are Korean
};

// Pictures with words in them have a Korean version of the same name in this folder of each set; the
// game looks there first when it speaks Korean. (The help pages are two pictures of their own.)
inline constexpr const char* kKoreanFolder = "ko";

inline bool hasWords(Art art) {
    return art == Art::Title || art == Art::Banner || art == Art::StartIcon || art == Art::NewBadge;
}

struct ResourceSet {
    const char* folder;
    double scale;
};

// Pictures are chosen by frame height: 480, 1024 and 2048 design heights of 480.
inline constexpr std::array<ResourceSet, 3> kResourceSets{
    {{"SD", 1.0}, {"HD", 1024.0 / 480.0}, {"HDR", 2048.0 / 480.0}}};

// Pixel size of a design length in a set.
inline int pixelSize(double design, double scale) {
    return std::max(1, static_cast<int>(std::lround(design * scale)));
}

// Board unit of the reference layout (a 280-wide board on a 320-wide screen gives 40).
inline constexpr double kUnit = 40.0;
// Terrain and building cells are one unit wide.
inline constexpr double kCell = kUnit;
inline constexpr double kTile = (3.5 * kUnit + kUnit) / 4.0; // cell side of the tile grid

// Field picture names by terrain type, empty where the type has no picture.
inline const std::array<const char*, 20> kFieldNames{
    "",
    "city_field_base.png",
    "city_field_grass.png",
    "",
    "city_field_road_left.png",
    "city_field_road_right.png",
    "city_field_road_walk_left.png",
    "city_field_road_walk_right.png",
    "city_field_road_coner_up.png",
    "city_field_road_coner_down.png",
    "city_field_road_coner_left.png",
    "city_field_road_coner_right.png",
    "city_field_fork_left_up.png",
    "city_field_fork_left_down.png",
    "city_field_fork_right_up.png",
    "city_field_fork_right_down.png",
    "city_field_road_cross.png",
    "city_field_river_up.png",
    "city_field_river_down.png",
    "city_field_river.png",
};

// Design heights of decorations (all one cell wide); the ground point is a quarter cell above the bottom.
inline double decorationHeight(int kind) {
    switch (kind) {
    case 1:
    case 2:
        return 52;
    case 3:
    case 4:
        return 48;
    case 5:
        return 34;
    case 6:
    case 7:
        return 40;
    case 8:
    case 9:
    case 10:
    case 11:
        return 46;
    case 12:
        return 74;
    case 13:
        return 48;
    case 14:
        return 88;
    case 15:
        return 50;
    case 16:
        return 60;
    default:
        return 40;
    }
}

// Height of a basic or farm level picture (two cells wide) by level.
inline double buildingHeight(int town, int level) {
    static const std::array<double, 12> basic{0, 56, 60, 66, 72, 80, 90, 100, 112, 124, 136, 170};
    static const std::array<double, 12> farm{0, 52, 56, 60, 66, 72, 78, 86, 94, 102, 110, 140};
    return town == 0 ? basic[level] : farm[level];
}

// Skyscraper pieces stack at fixed fractions of their own heights (the game multiplies the picture
// height by these), so each piece is as tall as its storey divided by its fraction.
inline constexpr std::array<double, 9> kBaseFactor{0, 0.1, 0.16, 0.11, 0.225, 0.14, 0.135, 0.26, 0.245};
inline constexpr std::array<double, 9> kFloorFactor{0, 0.21, 0.21, 0.138, 0.15, 0.14, 0.145, 0.185, 0.245};
// Lobby height, the same for every shape, so that one crane and the roofs fit every tower.
inline constexpr double kTowerBase = 10.0;
// Storey height of each shape's floor piece.
inline constexpr std::array<double, 9> kTowerFloor{0, 8.0, 9.0, 7.0, 8.5, 7.5, 8.0, 9.5, 8.0};
inline constexpr double kTowerRoofHeight = 96.0;
inline constexpr double kCraneHeight = 72.0;

inline double towerPieceHeight(int piece, int shape) {
    if (piece == 1) return kTowerBase / kBaseFactor[shape];
    if (piece == 2) return kTowerFloor[shape] / kFloorFactor[shape];
    return kTowerRoofHeight;
}

inline std::vector<ArtEntry> artManifest() {
    std::vector<ArtEntry> m;
    auto add = [&m](std::string name, double w, double h, Art art, int a = 0, int b = 0, int c = 0,
                    int d = 0) {
        m.push_back(ArtEntry{std::move(name), w, h, art, a, b, c, d});
    };
    const std::string lr[2] = {"right", "left"};
    const std::string shortLr[2] = {"r", "l"};

    // Board.
    const double tileW = 2 * kTile, tileH = 2.15 * kTile;
    add("fields/tile_field_base.png", tileW, tileH, Art::TileField, 0);
    add("fields/tile_field_play.png", tileW, tileH, Art::TileField, 1);
    add("fields/tile_field_board.png", tileW, tileH, Art::TileField, 2);
    add("fields/tile_field_board_r.png", 3.75 * kUnit, 3.3 * kUnit, Art::LevelBadge);
    add("fields/tilefield_right.png", 4.5 * kUnit, 6.85 * kUnit, Art::MaskRight);
    add("fields/tilefield_left.png", 3.5 * kUnit, 6.35 * kUnit, Art::MaskLeft);

    // Terrain of the two terrain directories.
    for (int farm = 0; farm < 2; ++farm)
        for (int type = 1; type < static_cast<int>(kFieldNames.size()); ++type)
            if (kFieldNames[type][0] != '\0')
                add(std::string("fields/") + (farm ? "farm/" : "basic/") + kFieldNames[type], kCell,
                    0.75 * kCell, Art::Terrain, type, farm);

    // Buildings.
    const char* townDirs[3] = {"basic", "farm", "build"};
    for (int town = 0; town < 3; ++town)
        add(std::string("buildings/") + townDirs[town] + "/build_base.png", kCell, 0.9 * kCell,
            Art::BuildBase, town);
    for (int town = 0; town < 2; ++town)
        for (int level = 1; level <= 11; ++level)
            for (int side = 0; side < 2; ++side)
                for (int shape = 1; shape <= 4; ++shape)
                    add(std::string("buildings/") + townDirs[town] + "/" + std::to_string(level) + "f_" +
                            lr[side] + "_" + std::to_string(shape) + ".png",
                        2 * kCell, buildingHeight(town, level), Art::BuildLevel, town, level, shape, side);
    for (int piece = 1; piece <= 3; ++piece)
        for (int side = 0; side < 2; ++side)
            for (int shape = 1; shape <= 8; ++shape)
                add("buildings/build/b_" + std::to_string(piece) + "_" + shortLr[side] + "_" +
                        std::to_string(shape) + ".png",
                    kCell, towerPieceHeight(piece, shape), Art::TowerPiece, piece, shape, 0, side);
    for (int side = 0; side < 2; ++side)
        add("buildings/build/build_const_" + shortLr[side] + ".png", kCell, kCraneHeight, Art::Crane, 0, 0, 0,
            side);
    for (int v = 1; v <= 4; ++v)
        add("buildings/build/b_end_" + std::to_string(v) + ".png", 2 * kCell, 180, Art::TowerEnd, v);

    // Vehicles and the ship, one cell wide, centred on the cell.
    for (int kind = 1; kind <= 10; ++kind)
        for (int dir = 0; dir < 4; ++dir)
            add(std::string("vehicles/") + kVehicleWords[kind] + kVehicleDirEndings[dir], kCell, kCell,
                Art::Vehicle, kind, dir);

    // Decorations.
    for (int kind = 1; kind < static_cast<int>(kDecorationPictures.size()); ++kind)
        add(kDecorationPictures[kind], kCell, decorationHeight(kind), Art::Decoration, kind, 1);
    for (int frame = 2; frame <= kTurbineFrames; ++frame)
        add(turbineFramePicture(frame), kCell, decorationHeight(12), Art::Decoration, 12, frame);
    add("envs/new_badge.png", kCell, 0.62 * kCell, Art::NewBadge);

    // Effects and items.
    for (int f = 1; f <= 16; ++f)
        add("effects/build/frame_" + std::to_string(f) + ".png", 70, 50, Art::BuildDust, f);
    for (int f = 1; f <= 38; ++f)
        add("effects/fireworks/frame_" + std::to_string(f) + ".png", 100, 100, Art::Fireworks, f);
    add("effects/firework.png", 16, 16, Art::Spark);
    for (int f = 1; f <= 3; ++f)
        add("items/coin/" + std::to_string(f) + ".png", 16, 16, Art::Coin, f);

    // Screens.
    add("ui/background.jpg", 320, 720, Art::Background);
    add("ui/title.png", 256, 120, Art::Title);
    add("ui/airplane.png", 100, 72, Art::Airplane);
    add("ui/cloud.png", 320, 150, Art::Cloud);
    add("ui/title_nomoremoves.png", 288, 96, Art::Banner, 0);
    add("ui/title_perfect.png", 288, 96, Art::Banner, 1);
    add("ui/title_gameover.png", 216, 64, Art::Banner, 2);
    add("ui/title_gameclear.png", 216, 64, Art::Banner, 3);
    add("ui/frame_popup.png", 100, 100, Art::Frame, kFramePopup);
    add("ui/frame_overlay.png", 100, 100, Art::Frame, kFrameOverlay);
    add("ui/frame_levelup.png", 304, 112, Art::Frame, kFrameLevelUp);
    add("ui/frame_button_left.png", 100, 50, Art::Frame, kFrameButtonLeft);
    add("ui/frame_button_right.png", 100, 50, Art::Frame, kFrameButtonRight);
    add("ui/frame_button_up.png", 40, 40, Art::Frame, kFrameButtonUp);
    add("ui/frame_button_down.png", 100, 50, Art::Frame, kFrameButtonDown);
    add("ui/button_scale.png", 100, 40, Art::Frame, kFrameButtonScale);
    add("ui/pannel_scale_base.png", 100, 100, Art::Frame, kFramePanel);
    add("ui/frame_score.png", 3.5 * kUnit, 0.729 * 3.5 * kUnit, Art::ScorePlate);
    add("ui/button_switch_frame.png", 60, 28, Art::SwitchTrack);
    add("ui/button_switch_switch.png", 28, 28, Art::SwitchKnob);
    add("ui/icon_close.png", 40, 40, Art::Icon, kIconClose);
    add("ui/icon_peoples.png", 32, 32, Art::Icon, kIconPeoples);
    add("ui/icon_cash.png", 32, 32, Art::Icon, kIconCash);
    add("ui/icon_best.png", 32, 32, Art::Icon, kIconBest);
    const double blockW = 60, blockH = 60 * 1.36685;
    add("ui/button_tilefield_l.png", blockW, blockH, Art::BlockButton, 0);
    add("ui/button_tilefield_l_h.png", blockW, blockH, Art::BlockButton, 1);
    const char* tileIcons[] = {"option", "home", "restart", "leaderboard", "share", "gallery"};
    const int tileIconTypes[] = {1, 2, 3, 5, 6, 9};
    for (int i = 0; i < 6; ++i)
        add(std::string("ui/icon_tile_") + tileIcons[i] + ".png", blockW, blockH, Art::TileIcon,
            tileIconTypes[i]);
    const double startW = 150, startH = 150 * 0.816;
    for (int kind = 1; kind <= 3; ++kind)
        add("ui/button_start_" + std::to_string(kind) + ".png", startW, startH, Art::StartButton, kind);
    add("ui/button_start_h.png", startW, startH, Art::StartButton, 0);
    add("ui/icon_start_basic.png", startW, startH, Art::StartIcon, 1);
    add("ui/icon_start_farm.png", startW, startH, Art::StartIcon, 2);
    add("ui/icon_start_building.png", startW, startH, Art::StartIcon, 3);
    add("ui/record_ribbon.png", 168, 44, Art::Ribbon);
    add("ui/arrow_left.png", 64, 64, Art::Arrow, 1);
    add("ui/arrow_right.png", 64, 64, Art::Arrow, 2);
    add("ui/thumb_gallery_empty.png", 128, 128, Art::GalleryEmpty);
    add("ui/help_en.png", 288, 288, Art::Help, 0);
    add("ui/help_kr.png", 288, 288, Art::Help, 1);
    for (int i = 1; i <= 4; ++i)
        add("ui/main_build_" + std::to_string(i) + ".png", 2 * kCell, 170, Art::Showcase, i);

    // Reward thumbnails.
    const char* thumbs[] = {"sedan",   "busstop",   "traffic", "streetlamp", "schoolbus",
                            "up_tree", "ambulance", "tree",    "police",     "solar",
                            "ship",    "tractor",   "truck",   "farm_tree",  "turbine"};
    const bool isCar[] = {true, false, false, false, true, false, true, false,
                          true, false, false, true,  true, false, false};
    for (int i = 0; i < 15; ++i)
        add(std::string("ui/reward_") + (isCar[i] ? "car_" : "") + thumbs[i] + ".png", 64, 64,
            Art::RewardThumb, i);

    for (size_t i = 0, n = m.size(); i < n; ++i)
        if (hasWords(m[i].art)) {
            ArtEntry korean = m[i];
            korean.name = std::string(kKoreanFolder) + "/" + korean.name;
            korean.korean = true;
            m.push_back(korean);
        }
    return m;
}

} // namespace assetgen
