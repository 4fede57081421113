/*
 * Builds the leaderboard page as one string, without templates or I/O. renderPage writes the head
 * and style, then the sections in the order given, and passes each standing to appendRow, for the
 * top rows and the rows around the player alike. Player names go through escapeHtml on the way;
 * the other cells are numbers.
 */
#include "Page.h"

namespace server {
namespace {

const char* cityTitle(rules::CityKind city) {
    switch (city) {
    case rules::CityKind::Town:
        return "Town";
    case rules::CityKind::Farm:
        return "Farm town";
    case rules::CityKind::City:
        return "Skyscraper city";
    }
    // Reached only by a value outside the enumerators above.
    return "";
}

void appendRow(std::string& out, const Standing& s, const std::string& playerId) {
    // With an empty playerId no row is marked, not even one whose own id is empty.
    const bool you = !playerId.empty() && s.playerId == playerId;
    out += you ? "<tr class=\"you\">" : "<tr>";
    out += "<td class=\"rank\">" + std::to_string(s.rank) + "</td><td class=\"name\">" + escapeHtml(s.name) +
           (you ? " <span class=\"tag\">you</span>" : "") + "</td><td class=\"score\">" +
           std::to_string(s.score) + "</td><td>" + std::to_string(s.highestTile) + "</td><td>" +
           std::to_string(s.moves) + "</td></tr>\n";
}

// The class names pair with those written by appendRow and renderPage, so rename them together.
constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 0; background: #f3efe6; color: #3b3631; }
header { background: #5a8f3c; color: #fff; padding: 1rem; }
header h1 { margin: 0; font-size: 1.6rem; }
header p { margin: .3rem 0 0; opacity: .9; }
main { display: flex; flex-wrap: wrap; gap: 1rem; padding: 1rem; }
section { background: #fff; border-radius: 10px; padding: .8rem; flex: 1 1 18rem; box-shadow: 0 1px 3px #0002; }
h2 { margin: 0 0 .5rem; font-size: 1.2rem; }
table { width: 100%; border-collapse: collapse; }
th, td { padding: .3rem .4rem; text-align: right; }
th { font-size: .8rem; color: #8a8178; border-bottom: 1px solid #e5ddd0; }
td.name, th.name { text-align: left; overflow-wrap: anywhere; }
td.rank { color: #8a8178; }
td.score { font-weight: bold; }
tr.you td { background: #ffe9a8; }
tr.gap td { text-align: center; color: #b0a699; }
.tag { font-size: .7rem; background: #e0a800; color: #fff; border-radius: 4px; padding: 0 .3rem; }
p.empty { color: #8a8178; }
)";

} // namespace

// Goes over the input once, character by character, so an & it has just written is not escaped
// again: a<b becomes a&lt;b. UTF-8 names pass through whole, as no byte of a multibyte character
// equals one of these five.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string renderPage(const std::vector<PageSection>& sections, const std::string& playerId) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                      "<title>Slidetown leaderboards</title><style>";
    out += kStyle;
    out += "</style></head><body>\n<header><h1>Slidetown leaderboards</h1>"
           "<p>Every score here was replayed move by move before it was ranked.</p></header>\n<main>\n";
    for (const PageSection& section : sections) {
        out += "<section id=\"" + std::string(rules::cityKindName(section.city)) + "\"><h2>" +
               cityTitle(section.city) + "</h2>\n";
        // This branch closes its own section, because continue skips the closing tags at the end
        // of the loop.
        if (section.top.empty()) {
            out += "<p class=\"empty\">No games yet.</p></section>\n";
            continue;
        }
        out += "<table><thead><tr><th>#</th><th class=\"name\">Player</th><th>Score</th><th>Tile</th>"
               "<th>Moves</th></tr></thead><tbody>\n";
        for (const Standing& s : section.top)
            appendRow(out, s, playerId);
        // The gap row spans the five columns of the header; a new column must be added to its
        // colspan and to appendRow too.
        if (!section.around.empty()) {
            out += "<tr class=\"gap\"><td colspan=\"5\">&#8942;</td></tr>\n";
            for (const Standing& s : section.around)
                appendRow(out, s, playerId);
        }
        out += "</tbody></table></section>\n";
    }
    out += "</main></body></html>\n";
    return out;
}

} // namespace server
