/*
 * Turns the XML text of a property list into a flat map from key to text. readPropertyList finds
 * and loads the file, then hands its text to parsePropertyList, which has RapidXML build a node
 * tree and walks the top-level dict in steps of one key and one value. A fault in that structure
 * gives up the whole list with a warning, while a value of an unsupported type costs just its own
 * key.
 */
#include "engine/platform/PropertyList.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>

namespace eng {
namespace {

bool named(const rapidxml::xml_node<>* n, const char* name) {
    return n && n->type() == rapidxml::node_element && std::strcmp(n->name(), name) == 0;
}

// Text and CDATA children joined, so "a &amp; <![CDATA[<b>]]>" reads as "a & <b>".
std::string textOf(const rapidxml::xml_node<>* n) {
    std::string out;
    for (auto* c = n->first_node(); c; c = c->next_sibling())
        if (c->type() == rapidxml::node_data || c->type() == rapidxml::node_cdata)
            out.append(c->value(), c->value_size());
    return out;
}

} // namespace

// RapidXML parses in place: it writes into the buffer and its nodes point back into it. The text
// is therefore taken by value and has to stay alive as long as `doc`; what goes into the result is
// copied.
std::optional<PropertyDict> parsePropertyList(std::string xml, const std::string& what) {
    rapidxml::xml_document<> doc;
    try {
        // Validating closing tags catches mismatched elements, which RapidXML accepts by default.
        doc.parse<rapidxml::parse_default | rapidxml::parse_validate_closing_tags>(xml.data());
    } catch (const rapidxml::parse_error& e) {
        log(LogLevel::Warning, "Malformed property list %s: %s", what.c_str(), e.what());
        return std::nullopt;
    }
    auto* root = doc.first_node();
    while (root && root->type() != rapidxml::node_element)
        root = root->next_sibling();
    // A bare <dict> root is accepted as well as one directly inside <plist>.
    auto* dict = named(root, "plist") ? root->first_node("dict") : (named(root, "dict") ? root : nullptr);
    if (!dict) {
        log(LogLevel::Warning, "Property list %s has no top-level dict", what.c_str());
        return std::nullopt;
    }
    PropertyDict out;
    auto* n = dict->first_node();
    auto nextElement = [](rapidxml::xml_node<>* from) {
        while (from && from->type() != rapidxml::node_element)
            from = from->next_sibling();
        return from;
    };
    for (n = nextElement(n); n; n = nextElement(n->next_sibling())) {
        if (!named(n, "key")) {
            log(LogLevel::Warning, "Property list %s: expected <key>, found <%s>", what.c_str(), n->name());
            return std::nullopt;
        }
        std::string key = textOf(n);
        auto* value = nextElement(n->next_sibling());
        if (!value) {
            log(LogLevel::Warning, "Property list %s: key '%s' has no value", what.c_str(), key.c_str());
            return std::nullopt;
        }
        // Moves the loop onto the value, so that its own step lands on the next key. A key that
        // occurs twice keeps its later value.
        n = value;
        if (named(value, "string") || named(value, "integer") || named(value, "real"))
            out[key] = textOf(value);
        else if (named(value, "true") || named(value, "false"))
            out[key] = value->name();
        else if (named(value, "key")) {
            // Two keys in a row mean the first lost its value; reading on would pair keys with the
            // wrong values.
            log(LogLevel::Warning, "Property list %s: key '%s' has no value", what.c_str(), key.c_str());
            return std::nullopt;
        } else
            log(LogLevel::Debug, "Property list %s: skipping <%s> value of '%s'", what.c_str(), value->name(),
                key.c_str());
    }
    return out;
}

std::optional<PropertyDict> readPropertyList(const std::string& nameOrPath) {
    std::string path = files().fullPathForFilename(nameOrPath);
    if (path.empty()) path = nameOrPath;
    auto text = files().readFile(path, 8u << 20);
    if (!text) {
        log(LogLevel::Warning, "Property list not found: %s", nameOrPath.c_str());
        return std::nullopt;
    }
    return parsePropertyList(std::move(*text), path);
}

} // namespace eng
