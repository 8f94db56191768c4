#pragma once
// The parts of a counter's order bubble over its customer's head (the one-kind and two-kind bubbles, their
// counts and item pictures), set the same way by the regular counter and the VIP's counter. A missing part
// is skipped.

#include "core/GameTypes.h"
#include "platform/Handle.h"

#include <vector>

namespace bw {

class GameManager;

namespace platform {
class GameObject;
}

namespace orderBubble {

using Part = platform::Handle<platform::GameObject>;

/// Shows or hides a part of the bubble.
void setShown(const Part& part, bool shown);
/// Writes `number` into the part's text label (how many items the order still wants).
void setText(const Part& part, int number);
/// Puts `kind`'s order picture from the game flow's item table on the part's sprite.
void setIcon(const Part& part, const GameManager* gameManager, ResourcesType kind);
/// How many items a list of received items holds.
int count(const std::vector<Part>& items);

} // namespace orderBubble

} // namespace bw
