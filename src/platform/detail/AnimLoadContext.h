#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bw::platform::detail {

/// Thrown inside the animation loaders only; the public load functions catch it and return its message.
class AnimLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Where an animation loader stands while it reads a file, so that every error names the file and the place:
/// `animation: [content/animators/player.json] state "Idle": transition 2: field "to": no state named "Idel"`.
/// A context is a value: `at("state \"Idle\"")` returns a deeper copy, the caller's stays as it was.
class AnimLoadContext {
public:
    explicit AnimLoadContext(std::string file);

    /// A context one level deeper, e.g. `at("clip \"walk\"")`.
    AnimLoadContext at(std::string_view part) const;
    /// A context for a field of the current place.
    AnimLoadContext field(std::string_view name) const;

    const std::string& file() const { return file_; }
    /// "animation: [file] place: " followed by `what`.
    std::string message(std::string_view what) const;
    [[noreturn]] void fail(std::string_view what) const;

    /// Rejects fields of `object` that are not in `known`; a misspelt field is an error, never silently ignored.
    void onlyFields(const nlohmann::json& object, std::initializer_list<std::string_view> known) const;
    const nlohmann::json& object(const nlohmann::json& value) const;
    /// The member `name` of `object`, or null when `required` is false and it is absent.
    const nlohmann::json* member(const nlohmann::json& object, std::string_view name, bool required) const;

    float number(const nlohmann::json& object, std::string_view name, float fallback, bool required = false) const;
    int integer(const nlohmann::json& object, std::string_view name, int fallback, bool required = false) const;
    bool boolean(const nlohmann::json& object, std::string_view name, bool fallback) const;
    std::string string(const nlohmann::json& object, std::string_view name, std::string fallback = {},
                       bool required = false) const;

private:
    std::string file_;
    std::string place_;
};

/// Describes a JSON value for an error message: `a number`, `"fast"`, `an array`.
std::string describeJson(const nlohmann::json& value);

/// Reads and parses a JSON file; a missing file or a syntax error is reported through `context`.
nlohmann::json readJsonFile(const std::filesystem::path& path, const AnimLoadContext& context);

} // namespace bw::platform::detail
