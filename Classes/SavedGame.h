// The game in progress as it is kept between runs: the board and score, the city as it stands (the
// buildings with the pictures they show, decorations, vehicles, the ship, the "new" badge, the
// reward level) and the growth steps still owed to it. Plain data and its JSON form, a stored format
// (documented in the README): add fields, never change the meaning of one; a newer version is refused
// rather than half understood. The board, the city and the main scene fill it in and rebuild from it.
#pragma once

#include "rules/GameRecord.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

struct SavedTile {
    int x = 0;
    int y = 0;
    int value = 0;
    bool operator==(const SavedTile&) const = default;
};

// A building on its lot and what it shows. The basic and farm towns show a bare lot or one level
// picture; the skyscraper town stacks a first piece, floors, a crane or a roof, and at the end one
// picture per group at the group's root.
struct SavedBuilding {
    int x = 0;
    int y = 0;
    int type = 0; // BuildingBase::BUILDINGTYPE
    int level = 1;
    bool left = false;
    int shape = 1;
    bool base = false;  // the bare lot
    int build = 0;      // basic, farm: the level the picture shows (0: no picture)
    int buildShape = 0; //   and its shape
    bool begin = false; // skyscraper: the first piece
    int floors = 0;     //   floors on it
    bool crane = false;
    bool roof = false;
    int last = 0; //   the final picture's variant (0: none)
    bool operator==(const SavedBuilding&) const = default;
};

// The city's lists of decorations, by the reward that brings them.
enum class DecorationList : int { Roadside = 1, BusStop = 2, Traffic = 3, StreetLamp = 4, UpTree = 5 };

struct SavedDecoration {
    DecorationList list = DecorationList::Roadside;
    int x = 0;
    int y = 0;
    int kind = 0; // OutSideElmNode::NODETYPE
    bool operator==(const SavedDecoration&) const = default;
};

struct SavedVehicle {
    int kind = 0; // VehicleNode::VehicleType
    int x = 0;    // the cell it last reached
    int y = 0;
    int dir = 0; // VehicleNode::VehicleDir
    bool operator==(const SavedVehicle&) const = default;
};

// What the "new" badge stands on: a decoration of a list (`index` within it), a vehicle, the ship or
// the lighthouse.
struct SavedBadge {
    enum Target : int { None = 0, Decoration = 1, Vehicle = 2, Ship = 3, LightHouse = 4 };
    Target target = None;
    DecorationList list = DecorationList::Roadside;
    int index = 0;
    bool operator==(const SavedBadge&) const = default;
};

struct SavedCity {
    int rewardLevel = 1; // the level the next growth step announces
    int mediumShape = 1; // the shared counter that picks the basic and farm towns' pictures
    std::vector<SavedBuilding> buildings;
    std::vector<SavedDecoration> decorations;
    std::vector<SavedVehicle> vehicles;
    bool lightHouse = false;
    bool ship = false;
    SavedBadge badge;
    bool operator==(const SavedCity&) const = default;
};

struct SavedGame {
    static constexpr int kVersion = 1;
    static constexpr const char* kFormat = "slidetown-game";

    // Where the game stood: in play, or ended (no moves, or cleared) with its result not yet
    // recorded, so that the end runs again and the game reaches the gallery.
    enum Phase : int { Playing = 0, Over = 1, Cleared = 2 };

    int cityType = 1;
    Phase phase = Playing;
    bool cleared = false; // its clear has been shown (and it went on)
    int score = 0;
    bool highScore = false; // this game has set the best score
    int highestMerged = 0;
    std::vector<SavedTile> tiles; // in the board's order
    // The moves from the game's seed, which replay to the tiles above, so that the game goes on with
    // the spawns it would have had and its record stays one the score server can replay.
    rules::GameRecord record;
    SavedCity city;
    // Growth steps owed to the city: requested by merges but not finished when the game was saved.
    // The city above is as it stood before the first of them.
    int pendingGrowth = 0;
    // The level whose announcement was on screen (0: none); it is shown again.
    int levelUp = 0;

    bool operator==(const SavedGame&) const = default;

    nlohmann::json toJson() const;
    // The game a JSON value holds; nullopt with `error` saying why when it is not a saved game of
    // this version with every value in range and a record that replays to its board.
    static std::optional<SavedGame> fromJson(const nlohmann::json& value, std::string& error);
};
