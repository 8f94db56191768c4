/*
 * Writes to the objects of an order bubble through handles, looking up the object and its
 * component on each call and doing nothing when either is gone.
 */
#include "sales/OrderBubble.h"

#include "core/GameManager.h"
#include "platform/GameObject.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"

#include <string>

namespace bw::orderBubble {

void setShown(const Part& part, bool shown) {
    if (platform::GameObject* go = part.get()) go->setActive(shown);
}

void setText(const Part& part, int number) {
    platform::GameObject* go = part.get();
    if (go == nullptr) return;
    if (auto* label = go->getComponent<platform::TextLabel>()) label->text = std::to_string(number);
}

void setIcon(const Part& part, const GameManager* gameManager, ResourcesType kind) {
    platform::GameObject* go = part.get();
    if (go == nullptr || gameManager == nullptr) return;
    const int entry = itemTableIndex(kind);
    // A kind outside the picture table leaves the old sprite in place. With 5 pictures, entries 0
    // to 4 pass; a negative entry must stop here because the cast below would turn it into a huge
    // index.
    if (entry < 0 || entry >= static_cast<int>(gameManager->CustomerBubble.size())) return;
    if (auto* sprite = go->getComponent<platform::SpriteRenderer>())
        sprite->sprite = gameManager->CustomerBubble[static_cast<std::size_t>(entry)];
}

int count(const std::vector<Part>& items) {
    return static_cast<int>(items.size());
}

} // namespace bw::orderBubble
