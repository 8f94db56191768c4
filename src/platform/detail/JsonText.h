#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace bw::platform::detail {

/// Deepest nesting of arrays and objects a content file or a control line may hold. Loading walks
/// documents recursively (and copying a JSON value recurses too), so a deeper one is refused up front.
constexpr std::size_t maxJsonDepth = 256;

/// Parses JSON text; false with `error` set on a syntax error, a number beyond double range or nesting
/// deeper than maxJsonDepth. Never throws.
bool parseJson(std::istream& in, nlohmann::json& out, std::string& error);
bool parseJson(std::string_view text, nlohmann::json& out, std::string& error);

/// How deep `value` nests (a scalar is 0, [] is 1), counted without recursion and stopping once past
/// `limit`.
std::size_t jsonDepth(const nlohmann::json& value, std::size_t limit = maxJsonDepth);

/// A JSON text that always serialises: bytes that are not UTF-8 in its strings become U+FFFD.
std::string dumpJson(const nlohmann::json& value, int indent = -1);

/// A path part's ordinal ("3" of "Name#3"): a positive decimal that fits an int, else empty.
std::optional<int> parseOrdinal(std::string_view digits);

} // namespace bw::platform::detail
