/*
 * Turns parsed JSON into typed values for the animation loaders and throws at the first one that
 * does not fit, naming the file and the place in it. The typed readers share one path: member()
 * looks the field up, an absent one yields the fallback or fails if required, and a present one is
 * checked for type and, for numbers, for range. Each rejection goes through fail(), so code after
 * a check can rely on it having passed.
 */
#include "platform/detail/AnimLoadContext.h"

#include "platform/detail/JsonText.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace bw::platform::detail {

using nlohmann::json;

AnimLoadContext::AnimLoadContext(std::string file) : file_(std::move(file)) {}

// Places are joined from the outside in: at("transition 2") on a context at `state "Idle"` gives
// `state "Idle": transition 2`. The emptiness test keeps the first part free of a leading
// separator.
AnimLoadContext AnimLoadContext::at(std::string_view part) const {
    AnimLoadContext deeper = *this;
    if (!deeper.place_.empty()) deeper.place_ += ": ";
    deeper.place_ += part;
    return deeper;
}

AnimLoadContext AnimLoadContext::field(std::string_view name) const {
    std::string part = "field \"";
    part += name;
    part += '"';
    return at(part);
}

std::string AnimLoadContext::message(std::string_view what) const {
    std::string text = "animation: [" + file_ + "] ";
    if (!place_.empty()) text += place_ + ": ";
    text += what;
    return text;
}

// Must not return: the readers use a value straight after its check, with no else branch.
void AnimLoadContext::fail(std::string_view what) const {
    throw AnimLoadError(message(what));
}

// Expects a JSON object, since it.key() is defined for objects only; run object() on the value
// first.
void AnimLoadContext::onlyFields(const json& object, std::initializer_list<std::string_view> known) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool isKnown = false;
        for (std::string_view k : known) isKnown = isKnown || it.key() == k;
        if (!isKnown) {
            std::string list;
            for (std::string_view k : known) {
                if (!list.empty()) list += ", ";
                list += k;
            }
            field(it.key()).fail("unknown field (expected one of: " + list + ")");
        }
    }
}

// Hands back the reference it was given, not a copy, so the argument has to outlive the result.
const json& AnimLoadContext::object(const json& value) const {
    if (!value.is_object()) fail("expected an object, got " + describeJson(value));
    return value;
}

// A field written as null counts as present: the caller gets a pointer to a null value, and the
// readers then reject its type instead of using the fallback. The pointer refers into `object` and
// lives no longer than it.
const json* AnimLoadContext::member(const json& object, std::string_view name, bool required) const {
    auto it = object.find(name);
    if (it == object.end()) {
        if (required) field(name).fail("missing");
        return nullptr;
    }
    return &*it;
}

float AnimLoadContext::number(const json& object, std::string_view name, float fallback, bool required) const {
    const json* v = member(object, name, required);
    if (v == nullptr) return fallback;
    if (!v->is_number()) field(name).fail("expected a number, got " + describeJson(*v));
    const double d = v->get<double>();
    // Checked as a double, because converting a value beyond float's range is undefined; 1e39
    // fails here.
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) field(name).fail("number out of range");
    return static_cast<float>(d);
}

int AnimLoadContext::integer(const json& object, std::string_view name, int fallback, bool required) const {
    const json* v = member(object, name, required);
    if (v == nullptr) return fallback;
    // A number written as 2.0 is stored as a float and is rejected, although it is whole.
    if (!v->is_number_integer()) field(name).fail("expected an integer, got " + describeJson(*v));
    // Large unsigned values must be caught before the signed read: 18446744073709551615 would come
    // out of it as -1 and pass the range test below.
    if (v->is_number_unsigned() &&
        v->get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
        field(name).fail("integer out of range");
    const auto i = v->get<long long>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        field(name).fail("integer out of range");
    return static_cast<int>(i);
}

bool AnimLoadContext::boolean(const json& object, std::string_view name, bool fallback) const {
    const json* v = member(object, name, false);
    if (v == nullptr) return fallback;
    if (!v->is_boolean()) field(name).fail("expected true or false, got " + describeJson(*v));
    return v->get<bool>();
}

std::string AnimLoadContext::string(const json& object, std::string_view name, std::string fallback,
                                    bool required) const {
    const json* v = member(object, name, required);
    if (v == nullptr) return fallback;
    if (!v->is_string()) field(name).fail("expected a string, got " + describeJson(*v));
    return v->get<std::string>();
}

std::string describeJson(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case json::value_t::string:
        return dumpJson(value); // bytes that are not UTF-8 replaced
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        // Digits are plain ASCII, so dump() cannot hit the invalid UTF-8 error it raises for
        // strings.
        return "the number " + value.dump();
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    default:
        return "an unsupported value";
    }
}

json readJsonFile(const std::filesystem::path& path, const AnimLoadContext& context) {
    std::ifstream in(path, std::ios::binary);
    if (!in) context.fail("cannot open the file");
    std::ostringstream text;
    // For an empty file this sets failbit on `text`, but str() still returns an empty string for
    // the parser.
    text << in.rdbuf();
    json document;
    std::string error;
    if (!parseJson(text.str(), document, error)) context.fail(error);
    return document;
}

} // namespace bw::platform::detail
