/*
 * Converts a saved game to JSON and back. toJson writes the fields without checking them; fromJson
 * accepts a document only if every value is in range and the parts agree with each other. All
 * reading goes through one Reader that writes into the caller's error text: after the first
 * failure, later reads return harmless defaults, and one test at the end decides the result. The
 * board is also compared with a replay of the recorded moves, and the city with the fixed layout
 * of CityNode. Key names and name tables serve both directions, so changing one affects files
 * already written.
 */
#include "SavedGame.h"

#include "CityNode.h"
#include "OutSideElmNode.h"

#include "rules/Game.h"

#include <set>
#include <utility>

using nlohmann::json;

namespace {

constexpr int kBoardSide = 4;
constexpr int kMaxValue = 1 << 17; // the largest tile a 4 × 4 board can hold
// This limit and the two below are applied on reading only; if the game is to go beyond them, they
// must grow too, or its saves will be refused.
constexpr int kMaxLevel = 64;
constexpr int kMaxPending = 64;
constexpr size_t kMaxListSize = 64;

// The position is the Phase value: toJson indexes with it and fromJson casts the index back, so
// the order must match the enum.
const char* const kPhaseNames[] = {"playing", "over", "cleared"};

struct ListName {
    DecorationList list;
    const char* name;
};
// A new list needs an entry here for its name and a case in kindFitsList for its kinds.
constexpr ListName kListNames[] = {{DecorationList::Roadside, "roadside"},
                                   {DecorationList::BusStop, "busStop"},
                                   {DecorationList::Traffic, "traffic"},
                                   {DecorationList::StreetLamp, "streetLamp"},
                                   {DecorationList::UpTree, "upTree"}};

// The position is the SavedBadge::Target value, in both directions.
const char* const kBadgeNames[] = {"", "decoration", "vehicle", "ship", "lightHouse"};

const char* listName(DecorationList list) {
    for (auto& l : kListNames)
        if (l.list == list) return l.name;
    return "";
}

// Reads fields one by one; the first value that is missing, of the wrong kind or out of range
// stops the reading with a sentence saying which.
class Reader {
public:
    // Keeps a reference, so the text must outlive the reader and be empty at the start: an empty
    // text is what counts as success.
    explicit Reader(std::string& error) : _error(error) {}
    bool ok() const { return _error.empty(); }

    // Returns lo on failure, so the caller still holds a value in range. In the return statements
    // the comma runs fail first and then yields the default. A number written as 3.0 is refused as
    // not being an integer.
    int integer(const json& obj, const char* key, int lo, int hi) {
        if (!ok()) return lo;
        auto it = obj.find(key);
        if (it == obj.end() || !it->is_number_integer()) return fail(std::string(key) + " is missing"), lo;
        // Read as 64 bits so that the range test sees the full value; cut to 32 bits, 4294967297
        // would pass as 1.
        auto v = it->get<int64_t>();
        if (v < lo || v > hi) return fail(std::string(key) + " is out of range"), lo;
        return static_cast<int>(v);
    }
    // Accepts only true and false; 0 or 1 counts as missing.
    bool boolean(const json& obj, const char* key) {
        if (!ok()) return false;
        auto it = obj.find(key);
        if (it == obj.end() || !it->is_boolean()) return fail(std::string(key) + " is missing"), false;
        return it->get<bool>();
    }
    std::string text(const json& obj, const char* key) {
        if (!ok()) return {};
        auto it = obj.find(key);
        if (it == obj.end() || !it->is_string()) return fail(std::string(key) + " is missing"), std::string();
        return it->get<std::string>();
    }
    // The result refers into the document or to a static empty object, so it never dangles while
    // the document lives, and reading may go on after a failure.
    const json& object(const json& obj, const char* key) {
        static const json kEmpty = json::object();
        if (!ok()) return kEmpty;
        auto it = obj.find(key);
        if (it == obj.end() || !it->is_object()) return fail(std::string(key) + " is missing"), kEmpty;
        return *it;
    }
    // On failure the static empty array makes the caller's loop run zero times.
    const json& array(const json& obj, const char* key, size_t maxSize) {
        static const json kEmpty = json::array();
        if (!ok()) return kEmpty;
        auto it = obj.find(key);
        if (it == obj.end() || !it->is_array()) return fail(std::string(key) + " is missing"), kEmpty;
        if (it->size() > maxSize) return fail(std::string(key) + " has too many entries"), kEmpty;
        return *it;
    }
    // The condition is worked out by the caller even after an earlier failure, so it must be
    // harmless to evaluate on default values.
    void check(bool condition, const std::string& what) {
        if (ok() && !condition) fail(what);
    }
    // Keeps only the first message; later ones would merely describe the defaults returned after
    // it.
    void fail(const std::string& what) {
        if (ok()) _error = what;
    }

private:
    std::string& _error;
};

// A power of two has a single bit set, so clearing the lowest one leaves zero: 8 & 7 is 0, while 6
// & 5 is 4. The lower bound rules out 1, 0 and negatives.
bool isTileValue(int v) {
    return v >= 2 && (v & (v - 1)) == 0;
}

// Relies on the road types lying side by side in the enum, from ROAD_LEFT to ROAD_CROSS.
bool isRoad(FieldNode::FieldType type) {
    return type >= FieldNode::FIELD_ROAD_LEFT && type <= FieldNode::FIELD_ROAD_CROSS;
}

bool onGrid(int x, int y) {
    return x >= CityNode::kMinSlotX && x <= CityNode::kMaxSlotX && y >= CityNode::kMinSlotY &&
           y <= CityNode::kMaxSlotY;
}

// The lots in the order the city lays them out, which is the order its buildings are saved in.
std::vector<std::pair<int, int>> lotSlots() {
    std::vector<std::pair<int, int>> lots;
    // x is the outer loop, so the lots come column by column; readCity compares buildings position
    // by position with this order.
    for (int x = CityNode::kMinSlotX; x <= CityNode::kMaxSlotX; ++x)
        for (int y = CityNode::kMinSlotY; y <= CityNode::kMaxSlotY; ++y)
            if (CityNode::getFieldType(x, y) == FieldNode::FIELD_BASE) lots.emplace_back(x, y);
    return lots;
}

// The keys have to match those in readBuilding, which requires all of them.
json buildingJson(const SavedBuilding& b) {
    return {{"x", b.x},         {"y", b.y},           {"type", b.type},
            {"level", b.level}, {"left", b.left},     {"shape", b.shape},
            {"base", b.base},   {"build", b.build},   {"buildShape", b.buildShape},
            {"begin", b.begin}, {"floors", b.floors}, {"crane", b.crane},
            {"roof", b.roof},   {"last", b.last}};
}

SavedBuilding readBuilding(Reader& r, const json& j) {
    SavedBuilding b;
    if (!j.is_object()) return r.fail("a building is not an object"), b;
    b.x = r.integer(j, "x", CityNode::kMinSlotX, CityNode::kMaxSlotX);
    b.y = r.integer(j, "y", CityNode::kMinSlotY, CityNode::kMaxSlotY);
    b.type = r.integer(j, "type", 0, 2);
    b.level = r.integer(j, "level", 1, kMaxLevel);
    b.left = r.boolean(j, "left");
    b.shape = r.integer(j, "shape", 1, 8);
    b.base = r.boolean(j, "base");
    b.build = r.integer(j, "build", 0, kMaxLevel);
    b.buildShape = r.integer(j, "buildShape", 0, 8);
    b.begin = r.boolean(j, "begin");
    b.floors = r.integer(j, "floors", 0, kMaxLevel);
    b.crane = r.boolean(j, "crane");
    b.roof = r.boolean(j, "roof");
    b.last = r.integer(j, "last", 0, 4);
    // A build of 0 may go without a shape, but build 3 with buildShape 0 is refused.
    r.check(b.build == 0 || b.buildShape > 0, "a building picture has no shape");
    return b;
}

// The kinds a list may hold, as the rewards place them.
bool kindFitsList(DecorationList list, int kind) {
    using E = OutSideElmNode;
    switch (list) {
    case DecorationList::Roadside:
        // The turbine lies outside the run from the first tree to solar power, so it is tested
        // separately.
        return (kind >= E::ELM_TREE_01 && kind <= E::ELM_SOLAR_POWER) || kind == E::ELM_TURBINE;
    case DecorationList::BusStop:
        return kind == E::ELM_BUSSTOP_LEFT || kind == E::ELM_BUSSTOP_RIGHT;
    case DecorationList::Traffic:
        return kind >= E::ELM_TRAFFIC_CENTER && kind <= E::ELM_TRAFFIC_RIGHT;
    case DecorationList::StreetLamp:
        return kind == E::ELM_STREETLAMP;
    case DecorationList::UpTree:
        return kind == E::ELM_TREE_UP || kind == E::ELM_FARM_TREE_01 || kind == E::ELM_FARM_TREE_02;
    }
    return false;
}

// Returns whatever was read so far even after a failure; the caller must ask the reader before
// using it.
SavedCity readCity(Reader& r, const json& j) {
    SavedCity c;
    c.rewardLevel = r.integer(j, "rewardLevel", 1, kMaxLevel);
    c.mediumShape = r.integer(j, "mediumShape", 1, 16);

    const auto lots = lotSlots();
    const json& buildings = r.array(j, "buildings", lots.size());
    // The array call has already refused too many buildings, so this catches too few.
    r.check(buildings.size() == lots.size(), "the city does not have a building on every lot");
    for (size_t i = 0; r.ok() && i < buildings.size(); ++i) {
        c.buildings.push_back(readBuilding(r, buildings[i]));
        // Building i must stand on lot i. Together with the equal count this rules out missing,
        // doubled and reordered buildings.
        r.check(std::pair(c.buildings.back().x, c.buildings.back().y) == lots[i],
                "a building is off its lot");
    }

    for (const json& d : r.array(j, "decorations", kMaxListSize)) {
        // Stops at the first bad entry; the same test opens the vehicle loop.
        if (!r.ok()) break;
        if (!d.is_object()) return r.fail("a decoration is not an object"), c;
        SavedDecoration s;
        std::string list = r.text(d, "list");
        bool known = false;
        for (auto& l : kListNames)
            if (list == l.name) s.list = l.list, known = true;
        r.check(known, "unknown decoration list " + list);
        s.x = r.integer(d, "x", CityNode::kMinSlotX, CityNode::kMaxSlotX);
        s.y = r.integer(d, "y", CityNode::kMinSlotY, CityNode::kMaxSlotY);
        s.kind = r.integer(d, "kind", OutSideElmNode::ELM_TREE_01, OutSideElmNode::ELM_TREE_UP);
        r.check(kindFitsList(s.list, s.kind), "a decoration does not belong to its list");
        c.decorations.push_back(s);
    }
    for (const json& v : r.array(j, "vehicles", kMaxListSize)) {
        if (!r.ok()) break;
        if (!v.is_object()) return r.fail("a vehicle is not an object"), c;
        SavedVehicle s;
        s.kind = r.integer(v, "kind", VehicleNode::VEHICLE_SCHOOLBUS, VehicleNode::VEHICLE_ICECREAM);
        s.x = r.integer(v, "x", CityNode::kMinSlotX, CityNode::kMaxSlotX);
        s.y = r.integer(v, "y", CityNode::kMinSlotY, CityNode::kMaxSlotY);
        s.dir = r.integer(v, "dir", VehicleNode::DIR_UP, VehicleNode::DIR_LEFT);
        // A vehicle stands on the road and heads along it.
        auto [nx, ny] = VehicleNode::getNextSlot(s.x, s.y, static_cast<VehicleNode::VehicleDir>(s.dir));
        // The next slot can lie outside the grid, so onGrid has to come before its field type is
        // looked up.
        r.check(isRoad(CityNode::getFieldType(s.x, s.y)) && onGrid(nx, ny) &&
                    isRoad(CityNode::getFieldType(nx, ny)),
                "a vehicle is off the road");
        c.vehicles.push_back(s);
    }
    c.lightHouse = r.boolean(j, "lightHouse");
    c.ship = r.boolean(j, "ship");

    const json& badge = r.object(j, "badge");
    std::string on = r.text(badge, "on");
    int target = -1;
    // Stays at -1 if no name matches, which the check below reports; the clamp to 0 then keeps the
    // cast within the enum.
    for (int i = 0; i < 5; ++i)
        if (on == kBadgeNames[i]) target = i;
    r.check(target >= 0, "unknown badge target " + on);
    c.badge.target = static_cast<SavedBadge::Target>(std::max(target, 0));
    if (c.badge.target == SavedBadge::Decoration) {
        std::string list = r.text(badge, "list");
        for (auto& l : kListNames)
            if (list == l.name) c.badge.list = l.list;
    }
    // For a decoration the index counts only within the badge's own list, not the whole array.
    // With roadside, busStop, roadside saved, index 1 on roadside means the third entry, and index
    // 2 is refused because the count is 2.
    if (c.badge.target == SavedBadge::Decoration || c.badge.target == SavedBadge::Vehicle)
        c.badge.index = r.integer(badge, "index", 0, static_cast<int>(kMaxListSize));
    size_t count = 0;
    if (c.badge.target == SavedBadge::Decoration)
        for (auto& d : c.decorations)
            count += d.list == c.badge.list;
    if (c.badge.target == SavedBadge::Vehicle) count = c.vehicles.size();
    if (c.badge.target == SavedBadge::Decoration || c.badge.target == SavedBadge::Vehicle)
        r.check(static_cast<size_t>(c.badge.index) < count, "the badge stands on nothing");
    // A ship or lighthouse has no index; the badge only needs the matching flag to be set.
    r.check(c.badge.target != SavedBadge::Ship || c.ship, "the badge stands on nothing");
    r.check(c.badge.target != SavedBadge::LightHouse || c.lightHouse, "the badge stands on nothing");
    return c;
}

// The record's moves must replay from its seed to exactly the saved board.
void checkRecord(Reader& r, const json& value, SavedGame& g) {
    // Compares against fields already in g, so the city kind, phase, scores and tiles must have
    // been read before.
    auto it = value.find("record");
    if (it == value.end()) return r.fail("record is missing");
    std::string why;
    auto record = rules::recordFromJson(*it, why);
    if (!record) return r.fail("its record: " + why);
    g.record = *record;
    // The record's city value and cityType have to use the same numbers.
    r.check(static_cast<int>(record->city) == g.cityType, "its record is of another city kind");
    if (!r.ok()) return;
    // Each move is verified before the replay, so a bad move is reported by its number and reason.
    if (auto fault = rules::verify(*record))
        return r.fail("its moves do not lead to its board (move " + std::to_string(fault->move) + ": " +
                      fault->reason + ")");
    rules::Replay replay = rules::replay(*record);
    std::vector<SavedTile> replayed;
    for (const rules::Tile& t : replay.game.board().tiles())
        replayed.push_back({t.cell.x, t.cell.y, t.value});
    // The tiles are compared as sequences, so they must be saved in the order the board lists
    // them, not merely on the same cells. Only the over phase also requires the replayed game to
    // have ended.
    bool same = replayed == g.tiles && replay.game.score() == g.score &&
                replay.game.highestMerged() == g.highestMerged &&
                (g.phase != SavedGame::Over || replay.game.isOver());
    r.check(same, "its moves do not lead to its board");
}

} // namespace

json SavedGame::toJson() const {
    json tilesJson = json::array();
    // Each tile becomes a bare [x, y, value] triple, kept in the order of the tiles list because
    // checkRecord depends on it.
    for (const SavedTile& t : tiles)
        tilesJson.push_back(json::array({t.x, t.y, t.value}));

    json buildings = json::array();
    for (const SavedBuilding& b : city.buildings)
        buildings.push_back(buildingJson(b));
    json decorations = json::array();
    for (const SavedDecoration& d : city.decorations)
        decorations.push_back({{"list", listName(d.list)}, {"x", d.x}, {"y", d.y}, {"kind", d.kind}});
    json vehicles = json::array();
    for (const SavedVehicle& v : city.vehicles)
        vehicles.push_back({{"kind", v.kind}, {"x", v.x}, {"y", v.y}, {"dir", v.dir}});
    json badge = {{"on", kBadgeNames[city.badge.target]}};
    // The list and index are written only for the targets that use them, matching what readCity
    // asks for.
    if (city.badge.target == SavedBadge::Decoration) badge["list"] = listName(city.badge.list);
    if (city.badge.target == SavedBadge::Decoration || city.badge.target == SavedBadge::Vehicle)
        badge["index"] = city.badge.index;

    return {{"format", kFormat},
            {"version", kVersion},
            {"cityType", cityType},
            {"phase", kPhaseNames[phase]},
            {"cleared", cleared},
            {"score", score},
            {"highScore", highScore},
            {"highestMerged", highestMerged},
            {"board", {{"size", kBoardSide}, {"tiles", tilesJson}}},
            {"record", rules::toJson(record)},
            {"city",
             {{"rewardLevel", city.rewardLevel},
              {"mediumShape", city.mediumShape},
              {"buildings", buildings},
              {"decorations", decorations},
              {"vehicles", vehicles},
              {"lightHouse", city.lightHouse},
              {"ship", city.ship},
              {"badge", badge}}},
            {"pendingGrowth", pendingGrowth},
            {"levelUp", levelUp}};
}

std::optional<SavedGame> SavedGame::fromJson(const json& value, std::string& error) {
    // Must come before any reading, since leftover text would look like a failure to the reader.
    error.clear();
    Reader r(error);
    // The object test comes first because value() throws on any other kind of JSON.
    if (!value.is_object() || value.value("format", json()) != kFormat) {
        error = "not a saved game";
        return std::nullopt;
    }
    int version = r.integer(value, "version", 1, 1 << 30);
    // Older versions pass and are read by the same rules as the current one; only newer ones are
    // turned away.
    if (r.ok() && version > kVersion) {
        error = "saved by a newer version (" + std::to_string(version) + ")";
        return std::nullopt;
    }

    SavedGame g;
    g.cityType = r.integer(value, "cityType", 1, 3);
    std::string phase = r.text(value, "phase");
    bool known = false;
    for (int i = 0; i < 3; ++i)
        if (phase == kPhaseNames[i]) g.phase = static_cast<Phase>(i), known = true;
    r.check(known, "unknown phase " + phase);
    g.cleared = r.boolean(value, "cleared");
    g.score = r.integer(value, "score", 0, 1 << 30);
    g.highScore = r.boolean(value, "highScore");
    g.highestMerged = r.integer(value, "highestMerged", 0, kMaxValue);
    // 0 stands for no merge yet; any other value must be a real tile value.
    r.check(g.highestMerged == 0 || isTileValue(g.highestMerged), "highestMerged is not a tile value");

    const json& board = r.object(value, "board");
    // The range is wide on purpose of the message: a side of 5 gets past this read and is then
    // named as another board size.
    int side = r.integer(board, "size", 1, 1 << 10);
    if (r.ok() && side != kBoardSide) {
        error = "a board of another size (" + std::to_string(side) + ")";
        return std::nullopt;
    }
    std::set<std::pair<int, int>> cells;
    for (const json& t : r.array(board, "tiles", kBoardSide * kBoardSide)) {
        // The length is tested before the elements are indexed, and the types before get is called
        // on them.
        bool shaped = t.is_array() && t.size() == 3 && t[0].is_number_integer() && t[1].is_number_integer() &&
                      t[2].is_number_integer();
        r.check(shaped, "a tile is not [x, y, value]");
        if (!r.ok()) break;
        int64_t x = t[0].get<int64_t>(), y = t[1].get<int64_t>(), v = t[2].get<int64_t>();
        r.check(x >= 0 && x < kBoardSide && y >= 0 && y < kBoardSide, "a tile is off the board");
        r.check(v <= kMaxValue && isTileValue(static_cast<int>(v)), "a tile has no tile value");
        // insert reports false when the cell is already in the set, which reveals a second tile on
        // it.
        r.check(cells.insert({static_cast<int>(x), static_cast<int>(y)}).second, "two tiles on one cell");
        g.tiles.push_back({static_cast<int>(x), static_cast<int>(y), static_cast<int>(v)});
    }
    r.check(!g.tiles.empty(), "the board is empty");
    // Skipped after a failure, because replaying against half-read fields would mean nothing.
    if (r.ok()) checkRecord(r, value, g);

    g.city = readCity(r, r.object(value, "city"));
    g.pendingGrowth = r.integer(value, "pendingGrowth", 0, kMaxPending);
    g.levelUp = r.integer(value, "levelUp", 0, kMaxLevel);
    // The one test that covers all the reads above; error already holds the reason.
    if (!r.ok()) return std::nullopt;
    return g;
}
