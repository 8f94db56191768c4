#pragma once
// Where the n-th carried item sits on a carrier, in the carrier's local frame (x right, y up, z forward).
// n counts from 1: the count of the stack once the item has joined it.

#include "core/GameTypes.h"

#include <glm/glm.hpp>

namespace bw {

inline constexpr float stackStepHeight = 0.57f; // height of one item in a front stack
inline constexpr int backColumnItems = 20;      // items per column of a back stack

/// The front slot. Helpers (not the player) stack as the player does on foot; the player's vehicle
/// lowers or raises the stack and moves it forward.
glm::vec3 frontSlot(int n, bool isPlayerStack, PlayerOutlook outlook);
/// The back slot: columns of 20 rising from 1 unit above the carrier, each column 0.425 further back.
glm::vec3 backSlot(int n);
/// The top of an item's arched flight: halfway between start and slot, 2 units higher.
glm::vec3 flightMidpoint(glm::vec3 start, glm::vec3 slot);

} // namespace bw
