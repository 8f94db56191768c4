/*
 * Reads and writes JSON text while keeping nesting within a limit. Both parse overloads share one
 * template, which turns the library's exceptions into an error text and then checks the depth of
 * the result. Depth is measured with an explicit stack, so a very deep document cannot exhaust the
 * call stack here; only a document that fails is walked a second time to name the place.
 */
#include "platform/detail/JsonText.h"

#include <charconv>
#include <iterator>
#include <utility>
#include <vector>

namespace bw::platform::detail {

namespace {

// The "name" texts of the objects on the way down to the first value nested deeper than the limit, as
// an object path ("/Floor/Press/…/Part"), so that the error says where in the file it is.
std::string deepestNames(const nlohmann::json& value) {
    struct Node {
        const nlohmann::json* value;
        std::size_t depth;
        std::size_t parent;
    };
    // Visited values stay here with the index of their parent, so the path can be climbed
    // afterwards; pending holds the indices still to visit.
    std::vector<Node> nodes{{&value, 0, 0}};
    std::vector<std::size_t> pending{0};
    std::size_t found = 0;
    while (!pending.empty()) {
        const std::size_t at = pending.back();
        pending.pop_back();
        // A copy, because the push_back below may move the vector's storage.
        const Node n = nodes[at];
        if (!n.value->is_structured()) continue;
        // The root has depth 0, so an array or object at depth 256 is the 257th level.
        if (n.depth + 1 > maxJsonDepth) {
            found = at;
            break;
        }
        for (const nlohmann::json& child : *n.value) {
            nodes.push_back({&child, n.depth + 1, at});
            pending.push_back(nodes.size() - 1);
        }
    }
    std::vector<std::string> names;
    // Climbs to the root, so the names come innermost first. Arrays add nothing, and an object
    // without a text name adds "?".
    for (std::size_t at = found;; at = nodes[at].parent) {
        const nlohmann::json& v = *nodes[at].value;
        // A scene document's own name is the scene's, not an object's.
        if (v.is_object() && !(at == 0 && v.contains("objects"))) {
            const auto name = v.find("name");
            names.push_back(name != v.end() && name->is_string() ? name->get<std::string>() : "?");
        }
        if (at == 0) break;
    }
    std::string path;
    const std::size_t shown = 3;
    for (std::size_t i = names.size(); i-- > 0;) {
        const std::size_t fromTop = names.size() - 1 - i;
        // Shows the three outermost names and the innermost. Of six names, the fourth and fifth
        // become one "…"; four names are shown in full. Setting i to 1 makes the loop go on with
        // index 0.
        if (fromTop == shown && i > 0) {
            path += "/…";
            i = 1;
            continue;
        }
        path += "/" + names[i];
    }
    return path.empty() ? "/" : path;
}

bool checkDepth(const nlohmann::json& value, std::string& error) {
    if (jsonDepth(value) <= maxJsonDepth) return true;
    error = deepestNames(value) + ": nested deeper than " + std::to_string(maxJsonDepth) + " arrays or objects";
    return false;
}

// After a parse error `out` keeps its old value; after a depth error it is null.
template <class Input> bool parseAny(Input&& input, nlohmann::json& out, std::string& error) {
    try {
        out = nlohmann::json::parse(std::forward<Input>(input));
    } catch (const nlohmann::json::out_of_range& e) {
        // A number beyond double range ("1e400").
        error = std::string("holds a number out of range: ") + e.what();
        return false;
    } catch (const nlohmann::json::exception& e) {
        error = std::string("is not valid JSON: ") + e.what();
        return false;
    }
    if (checkDepth(out, error)) return true;
    out = nullptr;
    return false;
}

} // namespace

bool parseJson(std::istream& in, nlohmann::json& out, std::string& error) {
    return parseAny(in, out, error);
}

bool parseJson(std::string_view text, nlohmann::json& out, std::string& error) {
    return parseAny(text, out, error);
}

std::size_t jsonDepth(const nlohmann::json& value, std::size_t limit) {
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
    std::size_t deepest = 0;
    while (!pending.empty()) {
        const auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured()) continue;
        if (depth + 1 > deepest) deepest = depth + 1;
        // Depth grows by one at a time, so this returns limit + 1 and not the full depth.
        if (deepest > limit) return deepest;
        for (const nlohmann::json& child : *v) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

std::string dumpJson(const nlohmann::json& value, int indent) {
    // The library's default handler would throw on invalid UTF-8.
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<int> parseOrdinal(std::string_view digits) {
    int n = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, n);
    // The end check refuses "3x", the range check "-3" and "0", and the error code a number too
    // large for int. Leading zeros pass: "007" gives 7.
    if (digits.empty() || ec != std::errc() || ptr != end || n < 1) return std::nullopt;
    return n;
}

} // namespace bw::platform::detail
