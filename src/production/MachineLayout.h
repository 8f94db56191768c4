#pragma once
// The machine tables: which production family a kind belongs to, how a new product reaches its place,
// and where each product sits on the machine. Plain functions, so the tables can be checked directly.

#include "core/GameTypes.h"

#include <glm/glm.hpp>

namespace bw::machine_layout {

/// Batch kinds fill their output stack and stall when it is full; belt kinds queue products on the belt
/// and stall at `capacity`.
bool isBeltFamily(MachineType kind);
/// Whether a new product grows in place (over 1 s) rather than moving to its product position.
bool growsInPlace(MachineType kind);
/// Field kinds take each product from one of their plants.
bool isFieldKind(MachineType kind);

/// The product position of `productIndex` in the machine's local frame: `appearPoint` is the local
/// position of the appear point, `capacity` the machine's capacity and `currentLoad` its load (read by the
/// paint kinds, which place by load rather than by index).
glm::vec3 productPos(MachineType kind, glm::vec3 appearPoint, int capacity, int productIndex, int currentLoad);

} // namespace bw::machine_layout
