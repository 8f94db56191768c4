/*
 * Loads an animator controller from JSON and replaces the names in it with indices into the
 * controller's own lists of clips, parameters and states. Loading runs in dependency order: clips,
 * then parameters, then the names of all states, and only then state bodies and transitions, which
 * refer to all of these. Any problem throws AnimLoadError with its place in the file, and the
 * public loaders turn that into a message and an empty result. The finished indices rely on those
 * lists keeping their order.
 */
#include "platform/detail/AnimController.h"

#include "platform/detail/AnimLoadContext.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace bw::platform::detail {

using nlohmann::json;

namespace {

std::string inQuotes(std::string_view s) {
    std::string q = "\"";
    q += s;
    q += '"';
    return q;
}

// Gives the spelling used in files, so messages match what was written there.
const char* typeName(AnimParamType type) {
    switch (type) {
    case AnimParamType::Trigger:
        return "trigger";
    case AnimParamType::Bool:
        return "bool";
    case AnimParamType::Float:
        return "float";
    case AnimParamType::Int:
        return "int";
    }
    return "?";
}

// Accepts a short form, "speed": "float", and a long one, "speed": {"type": "float", "default":
// 1.5}. Only the long form can carry a default.
AnimParameter readParameter(const std::string& name, const json& value, const AnimLoadContext& context) {
    const AnimLoadContext where = context.at("parameter " + inQuotes(name));
    if (name.empty()) where.fail("a parameter needs a name");
    AnimParameter p;
    p.name = name;
    std::string type;
    // Stays null for the short form and for a long form without a default.
    const json* def = nullptr;
    if (value.is_string()) {
        type = value.get<std::string>();
    } else if (value.is_object()) {
        where.onlyFields(value, {"type", "default"});
        type = where.string(value, "type", {}, true);
        def = where.member(value, "default", false);
    } else {
        where.fail("expected a type name or {\"type\": ..., \"default\": ...}, got " + describeJson(value));
    }
    if (type == "trigger") {
        p.type = AnimParamType::Trigger;
        if (def != nullptr) where.field("default").fail("a trigger has no default: it starts unset");
    } else if (type == "bool") {
        p.type = AnimParamType::Bool;
        // The short form is a plain string with no fields to look up, so an empty object stands in
        // and yields the fallback. Float and int do the same.
        p.defaultBool = where.boolean(value.is_object() ? value : json::object(), "default", false);
    } else if (type == "float") {
        p.type = AnimParamType::Float;
        p.defaultFloat = where.number(value.is_object() ? value : json::object(), "default", 0.0f);
    } else if (type == "int") {
        p.type = AnimParamType::Int;
        p.defaultInt = where.integer(value.is_object() ? value : json::object(), "default", 0);
    } else {
        where.field("type").fail("expected \"trigger\", \"bool\", \"float\" or \"int\", got " + inQuotes(type));
    }
    return p;
}

// Resolves names against the lists of the controller being loaded. It keeps references, not
// copies, so the lists must outlive it, and parameters, clips and state names must be in place
// before its methods are called. A name that is not found throws, so returned indices are always
// within range.
class ControllerReader {
public:
    ControllerReader(std::vector<AnimParameter>& parameters, std::vector<AnimState>& states, const AnimClipSet& clips)
        : parameters_(parameters), states_(states), clips_(clips) {}

    std::uint32_t parameter(const std::string& name, const AnimLoadContext& where) const {
        for (std::size_t i = 0; i < parameters_.size(); ++i)
            if (parameters_[i].name == name) return static_cast<std::uint32_t>(i);
        where.fail("no parameter named " + inQuotes(name));
    }

    // For fields that feed a continuous value, such as a blend or a playback speed. An int
    // parameter is refused as well, not converted.
    std::uint32_t floatParameter(const json& object, std::string_view field, const AnimLoadContext& where) const {
        const std::string name = where.string(object, field, {}, true);
        // The lookup gets the field's context, so an unknown name is reported at the field that
        // used it.
        const std::uint32_t p = parameter(name, where.field(field));
        if (parameters_[p].type != AnimParamType::Float)
            where.field(field).fail("parameter " + inQuotes(name) + " is a " + typeName(parameters_[p].type) +
                                    ", expected a float");
        return p;
    }

    // Searches names only, so it works while state bodies are still being filled in.
    std::uint32_t state(const std::string& name, const AnimLoadContext& where) const {
        for (std::size_t i = 0; i < states_.size(); ++i)
            if (states_[i].name == name) return static_cast<std::uint32_t>(i);
        where.fail("no state named " + inQuotes(name));
    }

    std::uint32_t clip(const json& object, std::string_view field, const AnimLoadContext& where) const {
        const std::string name = where.string(object, field, {}, true);
        const int c = clips_.indexOf(name);
        // Tested before the cast, which would turn -1 into a huge index.
        if (c < 0) where.field(field).fail("no clip named " + inQuotes(name));
        return static_cast<std::uint32_t>(c);
    }

    // Checks one condition against the type of its parameter. {"parameter": "speed", "greater":
    // 0.5} on a float becomes mode Greater with threshold 0.5; the same text on a bool fails,
    // since bools accept only "is".
    AnimCondition condition(const json& value, const AnimLoadContext& where) const {
        where.object(value);
        where.onlyFields(value, {"parameter", "is", "greater", "less", "equals", "notEqual"});
        const std::string name = where.string(value, "parameter", {}, true);
        AnimCondition c;
        c.parameter = parameter(name, where.field("parameter"));
        const AnimParamType type = parameters_[c.parameter].type;
        const char* ops[] = {"is", "greater", "less", "equals", "notEqual"};
        const char* op = nullptr;
        // Finds the single operator given. A second one is an error, so a range such as above 1
        // and below 3 takes two conditions.
        for (const char* o : ops) {
            if (!value.contains(o)) continue;
            if (op != nullptr) where.fail(std::string("give one of \"") + op + "\" and \"" + o + "\", not both");
            op = o;
        }
        // Empty when no operator was given, so the comparisons below need no null test.
        const std::string opName = op == nullptr ? std::string() : op;
        const auto wrongOp = [&]() {
            where.field(opName).fail(std::string("does not apply to ") + typeName(type) + " parameter " +
                                     inQuotes(name));
        };
        switch (type) {
        case AnimParamType::Trigger:
            // A trigger is tested just by being named, so it takes no operator.
            if (op != nullptr) wrongOp();
            c.mode = AnimConditionMode::If;
            break;
        case AnimParamType::Bool:
            if (op != nullptr && opName != "is") wrongOp();
            // Without "is", a bool condition asks for true.
            c.mode = where.boolean(value, "is", true) ? AnimConditionMode::If : AnimConditionMode::IfNot;
            break;
        case AnimParamType::Float:
            // A missing operator and an unsuitable one get different messages. Floats have no
            // equality test.
            if (opName != "greater" && opName != "less") {
                if (op == nullptr) where.fail("float parameter " + inQuotes(name) + " needs \"greater\" or \"less\"");
                wrongOp();
            }
            c.mode = opName == "greater" ? AnimConditionMode::Greater : AnimConditionMode::Less;
            c.threshold = where.number(value, opName, 0.0f, true);
            break;
        case AnimParamType::Int:
            if (op == nullptr || opName == "is")
                where.fail("int parameter " + inQuotes(name) +
                           " needs \"greater\", \"less\", \"equals\" or \"notEqual\"");
            // The checks above leave four possible operators, so the last branch can only be
            // "notEqual".
            c.mode = opName == "greater"  ? AnimConditionMode::Greater
                     : opName == "less"   ? AnimConditionMode::Less
                     : opName == "equals" ? AnimConditionMode::Equals
                                          : AnimConditionMode::NotEqual;
            // Must be written as an integer but is stored in the float threshold that all types
            // share. Whole numbers up to 16777216 in size are held exactly.
            c.threshold = static_cast<float>(where.integer(value, opName, 0, true));
            break;
        }
        return c;
    }

    // Serves both kinds of transition. Only those from any state may set "canTransitionToSelf",
    // and only those from a given state may set "exitTime"; the other field is refused as unknown.
    AnimTransition transition(const json& value, const AnimLoadContext& where, bool fromAnyState) const {
        where.object(value);
        if (fromAnyState) {
            where.onlyFields(value, {"to", "trigger", "conditions", "duration", "canTransitionToSelf"});
        } else {
            where.onlyFields(value, {"to", "trigger", "conditions", "exitTime", "duration"});
        }
        AnimTransition t;
        // The target may be a state further down the file, since all names are registered by now.
        t.to = state(where.string(value, "to", {}, true), where.field("to"));
        // "trigger" is a shorthand that becomes the first condition, ahead of those in
        // "conditions". Both may be given together.
        if (value.contains("trigger")) {
            const std::string name = where.string(value, "trigger");
            AnimCondition c;
            c.parameter = parameter(name, where.field("trigger"));
            if (parameters_[c.parameter].type != AnimParamType::Trigger)
                where.field("trigger").fail("parameter " + inQuotes(name) + " is a " +
                                            typeName(parameters_[c.parameter].type) + ", not a trigger");
            t.conditions.push_back(c);
        }
        if (const json* list = where.member(value, "conditions", false)) {
            if (!list->is_array()) where.field("conditions").fail("expected an array, got " + describeJson(*list));
            for (std::size_t i = 0; i < list->size(); ++i)
                t.conditions.push_back(condition((*list)[i], where.at("condition " + std::to_string(i))));
        }
        // An exit time of 0 is not the same as none, so presence is recorded apart from the value.
        t.hasExitTime = value.contains("exitTime");
        t.exitTime = where.number(value, "exitTime", 0.0f);
        if (t.exitTime < 0.0f) where.field("exitTime").fail("must not be negative");
        t.duration = where.number(value, "duration", 0.0f);
        if (t.duration < 0.0f) where.field("duration").fail("must not be negative");
        t.canTransitionToSelf = where.boolean(value, "canTransitionToSelf", true);
        // Without either there would be nothing to wait for. An any-state transition cannot have
        // an exit time, so there this demands at least one condition.
        if (t.conditions.empty() && !t.hasExitTime)
            where.fail(fromAnyState ? "an any-state transition needs a trigger or conditions"
                                    : "a transition needs a trigger, conditions or an exit time");
        return t;
    }

    // Fills the state's motions from a single clip or from a blend. A state with neither is
    // accepted and has no motions.
    void motions(const json& value, AnimState& s, const AnimLoadContext& where) const {
        const bool hasClip = value.contains("clip");
        const bool hasBlend = value.contains("blend");
        if (hasClip && hasBlend) where.fail("give either \"clip\" or \"blend\", not both");
        // A lone clip is stored as one motion whose threshold of 0 is a filler. The blend
        // parameter is left untouched.
        if (hasClip) s.motions.push_back({clip(value, "clip", where), 0.0f});
        if (!hasBlend) return;
        const AnimLoadContext bw = where.field("blend");
        const json& blend = bw.object(value["blend"]);
        bw.onlyFields(blend, {"parameter", "motions"});
        s.blendParameter = static_cast<int>(floatParameter(blend, "parameter", bw));
        // A blend needs two motions at least, so there is a pair to blend between.
        const json* list = bw.member(blend, "motions", true);
        if (!list->is_array() || list->size() < 2)
            bw.field("motions").fail("expected an array of at least two {\"clip\", \"threshold\"}");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const AnimLoadContext mw = bw.at("motion " + std::to_string(i));
            const json& m = mw.object((*list)[i]);
            mw.onlyFields(m, {"clip", "threshold"});
            AnimMotion motion{clip(m, "clip", mw), mw.number(m, "threshold", 0.0f, true)};
            // Thresholds must rise strictly: 0, 1, 2 passes, while 0, 1, 1 fails at motion 2.
            // Motions therefore stay in file order, sorted by threshold, with no gap of zero width
            // between neighbours.
            if (!s.motions.empty() && motion.threshold <= s.motions.back().threshold)
                mw.field("threshold").fail("thresholds must increase from motion to motion");
            s.motions.push_back(motion);
        }
    }

private:
    std::vector<AnimParameter>& parameters_;
    std::vector<AnimState>& states_;
    const AnimClipSet& clips_;
};

} // namespace

// Returns -1 for an unknown name, unlike the reader's lookup, which throws.
int AnimController::parameterIndex(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Also used during loading to find duplicate names, where -1 is the good case.
int AnimController::stateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Builds the controller in a local object, so a failure at any step returns nothing and leaves
// only the message in `error`.
std::optional<AnimController> AnimController::fromJson(const json& document, const std::string& fileLabel,
                                                       const std::filesystem::path& baseDir, std::string& error) {
    const AnimLoadContext context(fileLabel);
    try {
        context.object(document);
        context.onlyFields(document, {"include", "clips", "parameters", "defaultState", "states", "anyState"});
        AnimController c;
        // Clips and includes have the same form as in a clip file. Depth starts at 0 because this
        // document is the top one.
        c.clips_.readClips(document, context, baseDir, 0);

        if (const json* params = context.member(document, "parameters", false)) {
            if (!params->is_object())
                context.field("parameters").fail("expected an object of name: type, got " + describeJson(*params));
            // Parameters are numbered in the JSON library's key order, by name. Object keys are
            // unique, so no duplicate check is needed, unlike for the states, which come as an
            // array.
            for (auto it = params->begin(); it != params->end(); ++it)
                c.parameters_.push_back(readParameter(it.key(), it.value(), context));
        }

        // Required and non-empty, so a loaded controller has at least one state.
        const json* states = context.member(document, "states", true);
        if (!states->is_array() || states->empty())
            context.field("states").fail("expected a non-empty array of states");
        // Names first, so that transitions may point forward.
        for (std::size_t i = 0; i < states->size(); ++i) {
            // States are labelled by position in this pass, because the name may be the very thing
            // that is missing. The second pass uses names.
            const AnimLoadContext where = context.at("state " + std::to_string(i));
            const json& s = where.object((*states)[i]);
            AnimState state;
            state.name = where.string(s, "name", {}, true);
            if (state.name.empty()) where.field("name").fail("a state needs a name");
            if (c.stateIndex(state.name) >= 0) where.field("name").fail("a second state named " + inQuotes(state.name));
            c.states_.push_back(std::move(state));
        }
        // Created once all states are in the list. From here on no state is added, so the
        // references taken in the loop stay valid.
        const ControllerReader reader(c.parameters_, c.states_, c.clips_);
        for (std::size_t i = 0; i < states->size(); ++i) {
            // The first pass has already checked that each entry is an object and has a name.
            const json& s = (*states)[i];
            AnimState& state = c.states_[i];
            const AnimLoadContext where = context.at("state " + inQuotes(state.name));
            where.onlyFields(s, {"name", "clip", "blend", "speed", "speedParameter", "transitions"});
            reader.motions(s, state, where);
            // A state plays at speed 1 unless the file says otherwise.
            state.speed = where.number(s, "speed", 1.0f);
            // Looked up only when present, because floatParameter treats the field as required.
            if (s.contains("speedParameter"))
                state.speedParameter = static_cast<int>(reader.floatParameter(s, "speedParameter", where));
            if (const json* list = where.member(s, "transitions", false)) {
                if (!list->is_array()) where.field("transitions").fail("expected an array");
                for (std::size_t t = 0; t < list->size(); ++t)
                    state.transitions.push_back(
                        reader.transition((*list)[t], where.at("transition " + std::to_string(t)), false));
            }
        }
        // Read with the any-state rules and kept on the controller, not on a single state.
        if (const json* list = context.member(document, "anyState", false)) {
            if (!list->is_array()) context.field("anyState").fail("expected an array of transitions");
            for (std::size_t t = 0; t < list->size(); ++t)
                c.anyState_.push_back(
                    reader.transition((*list)[t], context.at("anyState transition " + std::to_string(t)), true));
        }
        // When the field is absent, `defaultState_` keeps its initial value; when present, it must
        // name an existing state.
        if (document.contains("defaultState")) {
            c.defaultState_ = reader.state(context.string(document, "defaultState"), context.field("defaultState"));
        }
        return c;
    } catch (const AnimLoadError& e) {
        error = e.what();
        return std::nullopt;
    }
}

// The file's directory becomes the base for its includes. The catch serves the reading of the
// file, since fromJson handles its own errors.
std::optional<AnimController> AnimController::loadFile(const std::filesystem::path& path, std::string& error) {
    const AnimLoadContext context(path.string());
    try {
        const json document = readJsonFile(path, context);
        return fromJson(document, path.string(), path.parent_path(), error);
    } catch (const AnimLoadError& e) {
        error = e.what();
        return std::nullopt;
    }
}

} // namespace bw::platform::detail
