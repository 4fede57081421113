/*
 * Keeps one list of hooks for the whole program and runs them in order over a single JSON object,
 * which is returned or written out as indented text.
 */
#include "engine/platform/StateReport.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <filesystem>
#include <vector>

namespace eng {
namespace {

struct Entry {
    int id;
    StateReportHook hook;
};

// Built on first use, so a hook added during another file's static initialization already finds a
// live list.
std::vector<Entry>& hooks() {
    static std::vector<Entry> h;
    return h;
}
// Counts up and is not wound back by a removal or a clear, so an old id cannot remove a newer
// hook.
int gNextHook = 1;

} // namespace

int addStateReportHook(StateReportHook hook) {
    int id = gNextHook++;
    hooks().push_back({id, std::move(hook)});
    return id;
}

void removeStateReportHook(int id) {
    std::erase_if(hooks(), [id](const Entry& e) { return e.id == id; });
}

void clearStateReportHooks() {
    hooks().clear();
}

nlohmann::json buildStateReport(uint64_t frame, double time) {
    nlohmann::json report = nlohmann::json::object();
    report["frame"] = frame;
    report["time"] = time;
    // A hook removed by an earlier one still runs this time, and one added meanwhile waits for the
    // next report.
    auto copy = hooks(); // a hook may remove itself
    for (auto& e : copy)
        if (e.hook) e.hook(report);
    return report;
}

bool writeStateReport(const std::string& path, uint64_t frame, double time) {
    auto parent = std::filesystem::path(path).parent_path();
    // A bare name such as "state.json" has an empty parent, so there is nothing to create.
    if (!parent.empty()) files().createDirectory(parent.string());
    if (files().writeFileAtomic(path, buildStateReport(frame, time).dump(2) + "\n")) return true;
    log(LogLevel::Error, "Could not write state report %s", path.c_str());
    return false;
}

} // namespace eng
