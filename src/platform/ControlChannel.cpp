/*
 * Answers JSON requests that drive and inspect a running world: stepping frames, feeding input,
 * loading scenes, reading and writing fields, calling operations. A text line is parsed, checked
 * for its "op", and passed to dispatch, which fills a reply or an error text. Objects are found by
 * path and components by registered type name, then reached through reflection. Helpers and
 * branches share one convention: on failure they return false or null with `error` set, and the
 * outer handler turns that into the failure reply.
 */
#include "platform/ControlChannel.h"

#include "platform/ByName.h"
#include "platform/GameObject.h"
#include "platform/PrefsStore.h"
#include "platform/World.h"
#include "platform/WorldRefResolver.h"
#include "platform/detail/JsonText.h"

#include <cmath>

namespace bw::platform {
namespace {

// On failure `out` keeps its old value. The key is tested first because indexing a const JSON
// object with a missing key is not allowed.
bool readString(const Json& r, const char* key, std::string& out, std::string& error) {
    if (!r.contains(key) || !r[key].is_string()) {
        error = std::string("\"") + key + "\" must be a string";
        return false;
    }
    out = r[key].get<std::string>();
    return true;
}

bool readNumber(const Json& r, const char* key, double& out, std::string& error) {
    if (!r.contains(key) || !r[key].is_number()) {
        error = std::string("\"") + key + "\" must be a number";
        return false;
    }
    out = r[key].get<double>();
    return true;
}

// A whole number in [lo, hi]; `what` says what the range is for.
bool readCount(const Json& r, const char* key, long long lo, long long hi, const char* what, long long& out,
               std::string& error) {
    double d = 0;
    if (!readNumber(r, key, d, error)) return false;
    // Any JSON number that is whole will do: 3 and 3.0 both pass, 2.5 does not.
    if (d != std::floor(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi)) {
        error = std::string("\"") + key + "\" must be a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi) + " (" + what + ")";
        return false;
    }
    // The range check has to come before this cast, since converting a double too large for the
    // integer type is undefined.
    out = static_cast<long long>(d);
    return true;
}

Json vec(glm::vec3 v) {
    return Json::array({v.x, v.y, v.z});
}

} // namespace

// A line that does not parse still gets a reply in the usual failure form, so the sender can
// expect one answer for each line.
std::string ControlChannel::handle(const std::string& line) {
    Json request;
    std::string error;
    if (!detail::parseJson(line, request, error))
        return detail::dumpJson(Json{{"ok", false}, {"error", "the line " + error}});
    // Texts from the game (object names, stored strings) may hold bytes that are not UTF-8; they are
    // replaced in the reply rather than stopping it.
    return detail::dumpJson(handle(request));
}

Json ControlChannel::handle(const Json& request) {
    if (!request.is_object() || !request.contains("op") || !request["op"].is_string())
        return Json{{"ok", false}, {"error", "expected an object with an \"op\" text"}};
    const std::string op = request["op"].get<std::string>();
    Json reply = Json::object();
    std::string error;
    // A failure builds a fresh object, so anything a branch had already put in `reply` is dropped.
    // The op is put in front of the message, as in "jump: unknown op".
    if (!dispatch(op, request, reply, error)) return Json{{"ok", false}, {"error", op + ": " + error}};
    // Written last, so an "ok" that an op put in its own reply is overwritten.
    reply["ok"] = true;
    return reply;
}

GameObject* ControlChannel::object(const Json& request, std::string& error) {
    std::string path;
    if (!readString(request, "object", path, error)) return nullptr;
    GameObject* go = world_.findByPath(path);
    if (go == nullptr) error = "no object at \"" + path + "\"";
    return go;
}

// The type name is resolved before the object is searched, so a misspelt type and an object
// lacking that component give different errors. It uses the quiet look-up, because the reply
// itself reports the name.
Component* ControlChannel::component(const Json& request, GameObject& go, std::string& error) {
    std::string type;
    if (!readString(request, "component", type, error)) return nullptr;
    const TypeInfo* wanted = byName::findType(type);
    if (wanted == nullptr) {
        error = "unknown component type \"" + type + "\"";
        return nullptr;
    }
    if (Component* c = byName::component(go, *wanted)) return c;
    error = go.path() + " has no " + type;
    return nullptr;
}

// Tries the built-in ops in turn and leaves at the first match; a name none of them takes goes to
// the `extra` hook at the end. A built-in name therefore cannot be replaced by the hook.
bool ControlChannel::dispatch(const std::string& op, const Json& r, Json& reply, std::string& error) {
    // Called after stepping, so the reply carries the clock as the step left it.
    auto timeReply = [&] {
        reply["frame"] = world_.time().frameCount();
        reply["time"] = world_.time().time();
        reply["unscaledTime"] = world_.time().unscaledTime();
    };
    if (op == "step") {
        // Leaving out "frames" means one frame; an explicit 0 is accepted as well.
        long long frames = 1;
        if (r.contains("frames") &&
            !readCount(r, "frames", 0, maxStepFrames, "one hour of frames at most", frames, error))
            return false;
        hooks_.step(frames);
        timeReply();
        return true;
    }
    if (op == "run") {
        double s = 0;
        if (!readNumber(r, "seconds", s, error)) return false;
        constexpr double maxSeconds = static_cast<double>(maxStepFrames) / 60.0;
        // Stated as "not in range" so that a NaN, which fails both comparisons, is refused too.
        if (!(s >= 0 && s <= maxSeconds))
            return (error = "\"seconds\" must be from 0 to " + std::to_string(static_cast<int>(maxSeconds))), false;
        // Seconds become frames at 60 a second, rounded to the nearest: 0.5 gives 30 frames, 0.01
        // gives 1, and 0.008 gives 0.
        hooks_.step(static_cast<long long>(std::llround(s * 60.0)));
        timeReply();
        return true;
    }
    if (op == "joystick") {
        double x = 0, y = 0;
        if (!readNumber(r, "x", x, error) || !readNumber(r, "y", y, error)) return false;
        // Values out of range are refused, not clamped. Each axis is checked alone, so a full
        // diagonal of 1, 1 passes.
        if (std::abs(x) > 1.0 || std::abs(y) > 1.0) return (error = "\"x\" and \"y\" must be in [-1, 1]"), false;
        world_.input().joystick = {static_cast<float>(x), static_cast<float>(y)};
        // Sending 0, 0 releases the stick; any other pair counts as holding it.
        world_.input().joystickHeld = x != 0.0 || y != 0.0;
        return true;
    }
    if (op == "scene") {
        reply["name"] = world_.activeSceneName();
        reply["buildIndex"] = world_.activeSceneBuildIndex();
        return true;
    }
    if (op == "load") {
        long long index = 0;
        if (!readCount(r, "buildIndex", 0, world_.sceneCount() - 1, "a build index", index, error)) return false;
        if (!world_.loadSceneNow(static_cast<int>(index), error)) return false;
        // Read after the load, so this is the name of the scene now active.
        reply["name"] = world_.activeSceneName();
        return true;
    }
    // When both "tag" and "type" are given, the tag decides and the type is ignored. Finding
    // nothing is a success with an empty list.
    if (op == "find") {
        Json objects = Json::array();
        if (r.contains("tag")) {
            std::string tag;
            if (!readString(r, "tag", tag, error)) return false;
            for (GameObject* go : world_.findGameObjectsWithTag(tag)) objects.push_back(go->path());
        } else if (r.contains("type")) {
            std::string type;
            if (!readString(r, "type", type, error)) return false;
            const TypeInfo* wanted = byName::findType(type);
            if (wanted == nullptr) return (error = "unknown component type \"" + type + "\""), false;
            for (GameObject* go : world_.liveObjects()) {
                // Objects inactive in the hierarchy are left out, and a derived type matches its
                // base: searching for Collider also finds objects with a BoxCollider.
                if (go->activeInHierarchy() && byName::component(*go, *wanted) != nullptr)
                    objects.push_back(go->path());
            }
        } else {
            return (error = "give \"tag\" or \"type\""), false;
        }
        reply["objects"] = objects;
        return true;
    }
    if (op == "get" || op == "set") {
        GameObject* go = object(r, error);
        if (go == nullptr) return false;
        Component* c = component(r, *go, error);
        if (c == nullptr) return false;
        std::string fieldName;
        if (!readString(r, "field", fieldName, error)) return false;
        // The field is looked up on the type of the component found, not on the type asked for. A
        // request for "Collider" that finds a BoxCollider can therefore read "size".
        const FieldInfo* f = c->typeInfo()->field(fieldName);
        if (f == nullptr) return (error = c->typeInfo()->name + " has no field \"" + fieldName + "\""), false;
        WorldRefResolver resolver(world_);
        if (op == "set") {
            if (!r.contains("value")) return (error = "\"value\" is missing"), false;
            std::string err;
            if (!f->set(*c, r["value"], resolver, err)) return (error = "field \"" + fieldName + "\": " + err), false;
        }
        // A set falls through to here as well, so its reply shows what the field holds after the
        // write, which may differ from the value sent.
        reply["value"] = f->get(*c, resolver);
        return true;
    }
    if (op == "call") {
        GameObject* go = object(r, error);
        if (go == nullptr) return false;
        Component* c = component(r, *go, error);
        if (c == nullptr) return false;
        std::string method;
        if (!readString(r, "method", method, error)) return false;
        const OperationInfo* o = c->typeInfo()->operation(method);
        if (o == nullptr) return (error = c->typeInfo()->name + " has no operation \"" + method + "\""), false;
        // Missing "args" stands for a call without arguments; a value of another kind is refused
        // below.
        const Json args = r.value("args", Json::array());
        if (!args.is_array()) return (error = "\"args\" must be an array"), false;
        WorldRefResolver resolver(world_);
        Json result;
        std::string err;
        if (!o->call(*c, args, resolver, result, err)) return (error = method + ": " + err), false;
        // An operation without a result leaves "value" out of the reply, so its absence does not
        // mean failure.
        if (!result.is_null()) reply["value"] = result;
        return true;
    }
    if (op == "transform") {
        GameObject* go = object(r, error);
        if (go == nullptr) return false;
        const glm::quat q = go->transform().rotation();
        reply["position"] = vec(go->transform().position());
        // The order is x, y, z, w, spelled out because the glm::quat constructor takes w first.
        reply["rotation"] = Json::array({q.x, q.y, q.z, q.w});
        reply["scale"] = vec(go->transform().lossyScale());
        reply["active"] = go->activeInHierarchy();
        return true;
    }
    if (op == "teleport") {
        GameObject* go = object(r, error);
        if (go == nullptr) return false;
        glm::vec3 p;
        WorldRefResolver resolver(world_);
        std::string err;
        // The position is decoded in full before the transform is touched, so a bad one moves
        // nothing. The decoder's own message gives way to a fixed text that shows the expected
        // form.
        if (!r.contains("position") || !Codec<glm::vec3>::fromJson(p, r["position"], resolver, err))
            return (error = "\"position\" must be [x, y, z]"), false;
        // Physics follows a transform moved from outside on its next step.
        go->transform().setPosition(p);
        return true;
    }
    if (op == "prefs") {
        PrefsStore* prefs = world_.services().prefs;
        // A world without a preferences store answers with an empty object instead of an error.
        reply["values"] = prefs != nullptr ? prefs->all() : Json::object();
        return true;
    }
    if (op == "app") {
        std::string event;
        if (!readString(r, "event", event, error)) return false;
        if (event == "pause")
            world_.sendApplicationPause(true);
        else if (event == "resume")
            world_.sendApplicationPause(false);
        else if (event == "focus")
            world_.sendApplicationFocus(true);
        else if (event == "blur")
            world_.sendApplicationFocus(false);
        else if (event == "quit") {
            // The quit event goes out before the flag is raised, so handlers run by it do not yet
            // see quitRequested set by this request.
            world_.sendApplicationQuit();
            world_.quitRequested = true;
        } else {
            return (error = "unknown event \"" + event + "\" (pause, resume, focus, blur, quit)"), false;
        }
        return true;
    }
    // A hook returning true has claimed the op, and an empty `error` then means success. If it
    // returns false, any text it left in `error` is reported; otherwise the op is called unknown.
    if (hooks_.extra && hooks_.extra(op, r, reply, error)) return error.empty();
    if (error.empty()) error = "unknown op";
    return false;
}

} // namespace bw::platform
