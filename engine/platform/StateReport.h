// The state report that a script's `dump` writes: one JSON object with "frame" and "time" from the
// frame loop, and whatever fields the game adds through its hooks (coordinates in visible design
// units, origin bottom-left, y up — the units a script taps in).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace eng {

using StateReportHook = std::function<void(nlohmann::json& report)>;

// Adds a hook that fills in its fields; returns an id for removeStateReportHook. Hooks run in the
// order they were added.
int addStateReportHook(StateReportHook hook);
void removeStateReportHook(int id);
void clearStateReportHooks();

// The report of the current moment: {"frame": frame, "time": time} plus the hooks' fields.
nlohmann::json buildStateReport(uint64_t frame, double time);
// Writes buildStateReport to a file (parent directory created); false (logged) on failure.
bool writeStateReport(const std::string& path, uint64_t frame, double time);

} // namespace eng
