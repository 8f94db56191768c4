#pragma once
// Where items lie in an output stack (the five layouts) and in a bulk-aligned machine input pile, in the
// local frame of the items' parent. Plain functions, so the layouts can be checked at their boundaries.

#include "core/GameTypes.h"

#include <glm/glm.hpp>

namespace bw::stack_layout {

struct Margins {
    float pos = 0.7f;  // grid spacing of Ver and Hori
    float hor = 0.65f; // horizontal spacing of Bulk, Flat and SmallBulk
    float ver = 0.65f; // layer height of Bulk and SmallBulk
};

/// The slot of a new item in an output stack whose own local position is `stackPos`: `load` is the count
/// before the new item (the grids go by it), `i` the new item's 0-based index (the layers go by it).
glm::vec3 outputSlot(AlignType align, glm::vec3 stackPos, int load, int i, const Margins& m);

/// The slot of pile item `i` (0-based) of a bulk-aligned input: 3 x 3 layers, relative to the input's
/// origin.
glm::vec3 bulkInputSlot(int i);

/// The slot of pile item `count` (1-based) of a column pile on `base`: piles grow upward by 0.5.
glm::vec3 columnInputSlot(glm::vec3 base, int count);

} // namespace bw::stack_layout
