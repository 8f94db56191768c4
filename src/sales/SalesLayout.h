#pragma once
// Where customers stand and walk and where received goods sit: the places of a counter's queue and of a
// selling point's line or crowd, the pile of goods in a customer's arms, the far point of leaving, and the
// twelve looks of a customer. Plain functions of their inputs, so that the rules can be checked alone.

#include <glm/glm.hpp>

#include <span>

namespace bw::platform {
class Random;
}

namespace bw {

/// Spacing of a counter's queue behind the served customer, world units.
inline constexpr float queueSpacing = 1.25f;
/// Most customers lined up behind the one being served; later ones wait where their entry walk left them.
inline constexpr int queueLinedUpMax = 4;
/// A selling-point customer's step forward: always this far towards world -z, whatever the line spacing.
inline constexpr glm::vec3 stepForwardOffset{0.0f, 0.0f, -0.75f};
/// Walking speed of the speed-paced walks, world units per second of physics time.
inline constexpr float customerWalkSpeed = 3.0f;

/// Queue place `i` (1 = right behind the counter) of a counter whose served customer stands at `firstQ`;
/// the queue runs towards -z, or +z on a reversed shop floor.
glm::vec3 queuePosition(glm::vec3 firstQ, int i, bool isReverse);

/// Place of customer `i` of a selling point's straight line: from the head along world +z.
glm::vec3 sellingLinePosition(glm::vec3 firstQ, int i, float standMargin);
/// Place of customer `i` of a selling point's crowd, drawn: sideways within ±m, back by 0.5 m to 1.25 m,
/// m = standMargin × i. Customer 0 is then moved exactly onto `firstQ` by the caller.
glm::vec3 sellingCrowdPosition(glm::vec3 firstQ, int i, float standMargin, platform::Random& random);

/// Local place of the n-th item (counted from 1) in a counter customer's arms: both kinds share the pile.
glm::vec3 counterItemPosition(int n);
/// Local place of the n-th item (counted from 1) in a selling-point customer's arms.
glm::vec3 sellingItemPosition(int n);

/// The far point of leaving, from where the customer stands after reaching its door, for `u` in [-1, 1].
glm::vec3 leavingFarPoint(glm::vec3 position, bool isReverse, float u);

/// The outfit parts shown by look `look` (1 to 12); empty for any other number.
std::span<const int> outfitSet(int look);
inline constexpr int outfitLookCount = 12;
inline constexpr int outfitPartCount = 40;

} // namespace bw
