/*
 * Runs a button's click bindings by name. For each binding, Click finds the component type, the
 * first such component on the target and its operation, turns the argument text into a JSON array
 * and makes the call, with LiveRefs turning object references in the arguments into objects. A
 * binding that fails is logged, and the loop goes on with the next one.
 */
#include "platform/Button.h"

#include "platform/ByName.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace bw::platform {

namespace {

// Bound targets are live objects, named by path.
class LiveRefs final : public RefResolver {
public:
    explicit LiveRefs(World& world) : world_(world) {}
    GameObject* resolveObject(const std::string& text, std::string& error) override {
        // "@coin" asks for the template "coin"; any other text is looked up as a path. An error
        // that getTemplate has set is kept, and the general message below fills in only when there
        // is none.
        GameObject* found =
            !text.empty() && text.front() == '@' ? world_.getTemplate(text.substr(1), error) : world_.findByPath(text);
        if (found == nullptr && error.empty()) error = "no object at \"" + text + "\"";
        return found;
    }
    std::string describe(const GameObject& object) const override { return object.path(); }

private:
    World& world_;
};

} // namespace

glm::vec4 Button::tint() const {
    // Comes first, so a button disabled while held shows the disabled colour.
    if (!interactable) return disabledColor;
    return isPressed ? pressedColor : normalColor;
}

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // Bindings may destroy this button or load a scene; copy them first.
    const std::vector<ClickBinding> bindings = onClick;
    const std::string where = gameObject().path();
    for (const ClickBinding& b : bindings) {
        const GameObject* target = b.target.get();
        const TypeInfo* type = byName::typeNamed(b.component, &gameObject());
        // A missing target, type or component all lead to a null op, so one log line below covers
        // every case.
        Component* c = target != nullptr && type != nullptr ? byName::component(*target, *type) : nullptr;
        const OperationInfo* op = c != nullptr ? c->typeInfo()->operation(b.operation) : nullptr;
        if (op == nullptr) {
            log().warn("button {}: no {}.{} on the bound target; click skipped", where, b.component, b.operation);
            continue;
        }
        Json args = Json::array();
        if (!b.argument.empty()) {
            // Parsing with exceptions off yields a discarded value on bad text, which is tested
            // next.
            Json parsed = Json::parse(b.argument, nullptr, false);
            if (parsed.is_discarded()) {
                log().warn("button {}: argument \"{}\" is not JSON; click skipped", where, b.argument);
                continue;
            }
            // Operations take an array of arguments: 5 becomes [5], while [1, 2] is passed as two
            // arguments. To pass one array as a single argument, write [[1, 2]].
            args = parsed.is_array() ? parsed : Json::array({parsed});
        }
        LiveRefs refs(world());
        Json result;
        std::string error;
        if (!op->call(*c, args, refs, result, error))
            log().warn("button {}: {}.{}: {}", where, b.component, b.operation, error);
    }
}

BW_REGISTER_COMPONENT(Button) {
    r.field("interactable", &Button::interactable);
    r.field("normalColor", &Button::normalColor);
    r.field("pressedColor", &Button::pressedColor);
    r.field("disabledColor", &Button::disabledColor);
    r.field("onClick", &Button::onClick);
    r.op("Click", &Button::Click);
}

} // namespace bw::platform
