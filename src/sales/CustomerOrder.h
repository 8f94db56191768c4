#pragma once
// What a customer at a counter asks for: one or two kinds of product and how many of each, drawn from the
// kinds the factory's output stacks offer for sale. Plain data and rules, shared by the customer points and
// the VIP point.

#include "core/GameTypes.h"

#include <vector>

namespace bw::platform {
class Random;
class World;
} // namespace bw::platform

namespace bw {

struct CustomerOrder {
    ResourcesType firstType = ResourcesType::None;
    ResourcesType secondType = ResourcesType::None; // None in a one-kind order
    int firstInputCap = 0;
    int secondInputCap = 0;
    bool isOnly1Product = true;
};

/// Which part of an order an offered item would fill.
enum class OrderSlot { None, First, Second };

/// Draws an order from `sellable` (the product kind of each sellable output stack, one entry per stack, the
/// same kind possibly twice), in the counters' order of draws: the one-kind chance (only with two or more
/// stacks), the first stack, then the sizes or the second stack and the split. One stack, or the 0.2 chance:
/// 1 to `maxProductNum` of one kind. Otherwise two kinds, at least 1 of each and at most `maxProductNum` in
/// all (`maxProductNum` must be at least 2 then). An empty `sellable` draws nothing and returns false.
bool drawOrder(const std::vector<ResourcesType>& sellable, int maxProductNum, platform::Random& random,
               CustomerOrder& order);

/// The part an item of `kind` would fill, given the counts received so far: the first kind while it is
/// short, else (two-kind orders only) the second kind while it is short.
OrderSlot slotFor(const CustomerOrder& order, ResourcesType kind, int firstCount, int secondCount);

/// The product kinds of the active output stacks ("FinishProduct") whose `isSellable` is set, in scene order.
std::vector<ResourcesType> sellableProductKinds(const platform::World& world);

} // namespace bw
