/*
 * Draws an ImGui window over the running game and lets it change the world through reflection:
 * component types, operations and fields are found by name at run time. recordFrame fills a ring
 * of frame times that drawGraph plots, while draw runs the sections in order and does nothing when
 * the panel is closed. Control buttons go through pressControl, which reports the request to
 * onChange and then runs it with callControl. The inspector's object list and field editor share
 * selected_: the list sets it and drawSelected reads it in the same frame.
 */
#include "render/DebugPanel.h"

#include "platform/WorldRefResolver.h"

#include "platform/AudioMixer.h"
#include "platform/World.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace bw::render {
namespace {

using platform::Component;
using platform::GameObject;
using platform::Json;

// The buttons of the debug controls, in the order the panel shows them, with the operation each calls.
struct ControlButton {
    const char* label;
    // Must name an operation that takes no arguments, because callControl refuses any other.
    const char* op;
};
// Each array becomes one row of buttons in drawControls.
constexpr ControlButton sceneButtons[] = {
    {"Level down", "LevelDown"}, {"Level up", "LevelUp"}, {"Restart", "BtnRestart"}, {"Start over", "BtnStartover"}};
constexpr ControlButton moneyButtons[] = {{"+100 money", "Add10Money"}, {"Zero money", "ZeroMoney"}};
constexpr ControlButton speedButtons[] = {{"Speed -", "SpeedDown"}, {"Speed +", "SpeedUp"}};
constexpr ControlButton timeButtons[] = {{"Count time", "StartCountTime"}, {"Stop count", "StopCountTime"}};

// Gives the field as JSON text, so a string value would show with its quotes. A component without
// type information or without that field gives "?", which keeps the status line readable.
std::string fieldText(const Component& c, std::string_view name, const platform::RefResolver& refs) {
    const platform::FieldInfo* f = c.typeInfo() != nullptr ? c.typeInfo()->field(name) : nullptr;
    return f != nullptr ? f->get(c, refs).dump() : "?";
}

} // namespace

// Searches by tag, not by object name, and returns the first live component that passes the isA
// test against the registered type. The pointer is borrowed from the object that holds the
// component, so callers look it up again for each use instead of keeping it.
Component* DebugPanel::findControls(const platform::World& world) {
    const platform::TypeInfo* type = platform::Registry::instance().find("DebugControl");
    if (type == nullptr) return nullptr;
    for (GameObject* go : world.findGameObjectsWithTag("GameManager")) {
        for (const auto& c : go->components()) {
            if (c->alive() && c->typeInfo() != nullptr && c->typeInfo()->isA(*type)) return c.get();
        }
    }
    return nullptr;
}

// Runs the operation with an empty argument array, hence the arity check. False can also mean that
// the operation is unknown, needs arguments or failed in the call itself; the error text is
// dropped.
bool DebugPanel::callControl(platform::World& world, const std::string& op) {
    Component* controls = findControls(world);
    if (controls == nullptr) return false;
    const platform::OperationInfo* info = controls->typeInfo()->operation(op);
    if (info == nullptr || info->arity != 0) return false;
    platform::WorldRefResolver refs(world);
    Json result;
    std::string error;
    return info->call(*controls, Json::array(), refs, result, error);
}

void DebugPanel::pressControl(platform::World& world, const std::string& op) {
    // The request is built before the operation runs, so the path and type name describe the
    // component as it was when the button was pressed.
    if (Component* controls = findControls(world); controls != nullptr && onChange)
        onChange(Json{{"op", "call"},
                      {"object", controls->gameObject().path()},
                      {"component", controls->typeInfo()->name},
                      {"method", op},
                      {"args", Json::array()}});
    callControl(world, op);
}

bool DebugPanel::isOnHiddenButton(float pointerX, float pointerY, float screenWidth, float screenHeight) {
    // Both edges count as inside. On a 1280 by 720 screen the square covers x from 1232 to 1280
    // and y from 672 to 720.
    return pointerX >= screenWidth - hiddenButtonPixels && pointerX <= screenWidth &&
           pointerY >= screenHeight - hiddenButtonPixels && pointerY <= screenHeight;
}

void DebugPanel::recordFrame(const DebugFrameStats& stats) {
    last_ = stats;
    frameMs_[next_] = stats.frameMs;
    // After the write next_ points at the oldest sample, which is where drawGraph starts plotting.
    // Slot 239 is followed by slot 0.
    next_ = (next_ + 1) % historySize;
}

void DebugPanel::draw(platform::World& world) {
    if (!open_) return;
    ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f), ImGuiCond_FirstUseEver);
    // Within the window, whatever its size.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Leaves 20 pixels free in each direction. A 640 by 480 display gives 400 by 460. This applies
    // only on first use, so a size the user has set is kept.
    ImGui::SetNextWindowSize(ImVec2(std::min(400.0f, display.x - 20.0f), std::min(700.0f, display.y - 20.0f)),
                             ImGuiCond_FirstUseEver);
    // Passing open_ adds a close button that clears it, so the next draw returns early.
    if (ImGui::Begin("Debug (F1)", &open_)) {
        drawGraph();
        if (onSaveReplay) {
            // The returned line is stored because the button is true for one frame only, while the
            // note has to stay visible afterwards.
            if (ImGui::Button("Save replay")) saveReplayNote_ = onSaveReplay();
            if (!saveReplayNote_.empty()) {
                ImGui::PushTextWrapPos(0.0f);
                // Unformatted, so a percent sign in the note is printed as it is.
                ImGui::TextUnformatted(saveReplayNote_.c_str());
                ImGui::PopTextWrapPos();
            }
        }
        if (ImGui::CollapsingHeader("Controls", ImGuiTreeNodeFlags_DefaultOpen)) drawControls(world);
        if (ImGui::CollapsingHeader("Sound")) drawSounds(world);
        if (ImGui::CollapsingHeader("Inspector", ImGuiTreeNodeFlags_DefaultOpen)) drawInspector(world);
    }
    // ImGui needs End after every Begin, even when Begin returns false for a collapsed window.
    ImGui::End();
}

void DebugPanel::drawGraph() {
    // Slots not yet filled hold zero and so cannot raise the maximum.
    float worst = 0.0f;
    for (float ms : frameMs_) worst = std::max(worst, ms);
    char overlay[64];
    std::snprintf(overlay, sizeof overlay, "%.2f ms  %d draw calls", static_cast<double>(last_.frameMs),
                  last_.drawCalls);
    // The scale never drops below 20 ms, so small variations between fast frames do not fill the
    // graph. With a worst frame of 12 ms the top is 20; a 35 ms spike raises it to 35 until that
    // sample is overwritten.
    ImGui::PlotLines("##frame", frameMs_.data(), static_cast<int>(historySize), static_cast<int>(next_), overlay, 0.0f,
                     std::max(20.0f, worst), ImVec2(ImGui::GetContentRegionAvail().x, 60.0f));
}

void DebugPanel::drawControls(platform::World& world) {
    ImGui::Text("Scene %d \"%s\" of %d", world.activeSceneBuildIndex(), world.activeSceneName().c_str(),
                world.sceneCount());
    ImGui::Text("Time scale %.2f  frame %llu", static_cast<double>(world.time().timeScale()),
                static_cast<unsigned long long>(world.time().frameCount()));
    Component* controls = findControls(world);
    if (controls == nullptr) {
        // Wrapped: the sentence is wider than the panel.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextDisabled("No debug controls on the GameManager object in this scene.");
        ImGui::PopTextWrapPos();
        return;
    }
    platform::WorldRefResolver refs(world);
    ImGui::Text("Level %s / %s   speed %s   seconds %s", fieldText(*controls, "currentLv", refs).c_str(),
                fieldText(*controls, "maxLv", refs).c_str(), fieldText(*controls, "gameSpeed", refs).c_str(),
                fieldText(*controls, "currentTime", refs).c_str());
    // Generic because the button arrays differ in length. SameLine comes before every button but
    // the first, which therefore starts a new line.
    const auto row = [&](const auto& buttons) {
        bool first = true;
        for (const ControlButton& b : buttons) {
            if (!first) ImGui::SameLine();
            first = false;
            // Operations that load a scene do so at the end of the frame, after this panel is drawn.
            if (ImGui::Button(b.label)) pressControl(world, b.op);
        }
    };
    row(sceneButtons);
    row(moneyButtons);
    row(speedButtons);
    row(timeButtons);
    // The red tint applies to this one button; the pop below must match the push or the colour
    // would spread to later widgets.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.6f, 0.15f, 0.15f, 1.0f));
    if (ImGui::Button("Reset all saved data")) pressControl(world, "BtnResetAll");
    ImGui::PopStyleColor();
}

void DebugPanel::drawSounds(platform::World& world) {
    platform::AudioMixer* mixer = world.findSystem<platform::AudioMixer>();
    if (mixer == nullptr) {
        ImGui::TextDisabled("No audio source in this world.");
        return;
    }
    float volume = mixer->masterVolume();
    // The slider edits a local copy, and the mixer is written only in frames where the value
    // changed.
    if (ImGui::SliderFloat("Master volume", &volume, 0.0f, 1.0f)) mixer->setMasterVolume(volume);
    ImGui::Text("Output: %s", mixer->outputAttached() ? "audio device" : "none (silent, frame clock)");
    for (const auto& v : mixer->voices()) {
        // Pitch is looked up by the voice's channel, not read from the voice.
        ImGui::BulletText("%s  %.2f s  pitch %.2f%s", v.clip.c_str(), v.positionSeconds,
                          static_cast<double>(mixer->channelPitch(v.channel)), v.loop ? "  loop" : "");
    }
}

void DebugPanel::drawInspector(platform::World& world) {
    ImGui::InputText("Filter", filter_.data(), filter_.size());
    // The object list takes half of what is left of the panel (the selected object's fields the rest).
    ImGui::BeginChild("objects", ImVec2(0.0f, std::max(140.0f, ImGui::GetContentRegionAvail().y * 0.5f)), true);
    // The view ends at the first zero byte, so it covers the typed text and not the whole 64-byte
    // buffer.
    const std::string_view filter(filter_.data());
    // Without a filter the hierarchy is shown as a tree. With one, matches form a flat list
    // labelled by path, since their parents may not match.
    if (filter.empty()) {
        for (GameObject* root : world.rootObjects()) drawTree(*root);
    } else {
        for (GameObject* go : world.liveObjects()) {
            // Matches the object's own name, not its path, and is case-sensitive: "door" does not
            // find "Door".
            if (go->name().find(filter) == std::string::npos) continue;
            const std::string path = go->path();
            if (ImGui::Selectable(path.c_str(), selected_.get() == go)) selected_ = go;
        }
    }
    // Needed whatever BeginChild returned, and before drawSelected so that the fields land outside
    // the scrolling list.
    ImGui::EndChild();
    drawSelected(world);
}

void DebugPanel::drawTree(GameObject& object) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    // A leaf has no arrow but still counts as open, so it reaches TreePop below like any other
    // open node.
    if (object.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
    if (!object.activeInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The object's address serves as the ImGui id, so siblings with the same name keep separate
    // open states.
    const bool open = ImGui::TreeNodeEx(static_cast<const void*>(&object), flags, "%s", object.name().c_str());
    if (!object.activeInHierarchy()) ImGui::PopStyleColor();
    // Refers to the last item drawn, so it must come before the children are drawn.
    if (ImGui::IsItemClicked()) selected_ = &object;
    // A closed node pushed nothing on ImGui's tree stack, so it must not reach TreePop.
    if (!open) return;
    for (platform::Transform* child : object.transform().children()) drawTree(child->gameObject());
    ImGui::TreePop();
}

void DebugPanel::drawSelected(platform::World& world) {
    GameObject* go = selected_.get();
    if (go == nullptr) {
        ImGui::TextDisabled("Select an object to see its fields.");
        return;
    }
    ImGui::Separator();
    bool active = go->activeSelf();
    if (ImGui::Checkbox("##active", &active)) go->setActive(active);
    ImGui::SameLine();
    ImGui::Text("%s  [%s]", go->path().c_str(), go->tag().c_str());

    platform::Transform& t = go->transform();
    glm::vec3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
    // The widget edits x, y and z as three consecutive floats. Each setter runs only when its
    // widget changed, so an idle inspector does not write the transform back.
    if (ImGui::DragFloat3("position", &p.x, 0.05f)) t.setLocalPosition(p);
    if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) t.setLocalEulerAngles(e);
    if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t.setLocalScale(s);

    platform::WorldRefResolver refs(world);
    for (const auto& c : go->components()) {
        if (!c->alive() || c->typeInfo() == nullptr) continue;
        // Every component node uses the label "component", so the pointer is what tells their ids
        // apart.
        ImGui::PushID(c.get());
        if (ImGui::TreeNodeEx("component", ImGuiTreeNodeFlags_DefaultOpen, "%s%s", c->typeInfo()->name.c_str(),
                              c->enabled() ? "" : " (disabled)")) {
            // Walks from the component's own type up through its bases, so inherited fields follow
            // the type's own.
            for (const platform::TypeInfo* type = c->typeInfo(); type != nullptr; type = type->base()) {
                for (const platform::FieldInfo& f : type->fields) {
                    ImGui::PushID(f.name.c_str());
                    // The JSON kind of the current value picks the widget, not a declared field
                    // type.
                    const Json value = f.get(*c, refs);
                    Json edited;
                    bool changed = false;
                    if (value.is_boolean()) {
                        bool b = value.get<bool>();
                        changed = ImGui::Checkbox(f.name.c_str(), &b);
                        edited = b;
                    } else if (value.is_number_integer()) {
                        int i = value.get<int>();
                        changed = ImGui::InputInt(f.name.c_str(), &i);
                        edited = i;
                    } else if (value.is_number()) {
                        float x = value.get<float>();
                        changed = ImGui::DragFloat(f.name.c_str(), &x, 0.01f);
                        edited = x;
                    } else if (value.is_string()) {
                        char text[256];
                        std::snprintf(text, sizeof text, "%s", value.get<std::string>().c_str());
                        // Reports a change only on Enter, so half-typed text is never written to
                        // the field.
                        changed =
                            ImGui::InputText(f.name.c_str(), text, sizeof text, ImGuiInputTextFlags_EnterReturnsTrue);
                        edited = std::string(text);
                    } else {
                        // Arrays, objects and null are shown as text and cannot be edited here.
                        ImGui::TextWrapped("%s: %s", f.name.c_str(), value.dump().c_str());
                    }
                    if (changed) {
                        // The request names the component by its full type, even when the field
                        // was found on a base type.
                        if (onChange)
                            onChange(Json{{"op", "set"},
                                          {"object", go->path()},
                                          {"component", c->typeInfo()->name},
                                          {"field", f.name},
                                          {"value", edited}});
                        std::string error;
                        // A refused value leaves a message with the field's name, drawn below the
                        // components.
                        if (!f.set(*c, edited, refs, error)) lastError_ = f.name + ": " + error;
                    }
                    ImGui::PopID();
                }
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    if (!lastError_.empty()) ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.4f, 1.0f), "%s", lastError_.c_str());
}

} // namespace bw::render
