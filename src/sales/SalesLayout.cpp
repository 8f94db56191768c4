/*
 * Computes positions and outfit ranges from its arguments and a few constants, holding no state of
 * its own. The position functions return an offset added to a given point or a local place in a
 * customer's arms. Randomness enters only through the generator or the number that the caller
 * passes in.
 */
#include "sales/SalesLayout.h"

#include "platform/Random.h"

#include <array>

namespace bw {

namespace {

// Heights are base + step × n with n from 1, so the lowest item sits at 1.17 in a counter pile and
// at 1.5 in a selling pile.
constexpr float counterPileBase = 0.6f;
constexpr float counterPileStep = 0.57f;
constexpr float sellingPileBase = 1.0f;
constexpr float sellingPileStep = 0.5f;
constexpr float itemFrontOffset = 0.5f;
constexpr float farSideways = 100.5f;
constexpr float farAway = 100.0f;

// Parts 0..39 of the model, in the order of the looks; look r shows the parts from start[r-1] up to start[r].
constexpr std::array<int, outfitPartCount> allParts = [] {
    std::array<int, outfitPartCount> a{};
    for (int i = 0; i < outfitPartCount; ++i) a[static_cast<std::size_t>(i)] = i;
    return a;
}();
// Holds one more entry than there are looks, so that the last look has an end too. Entries must
// rise and finish at outfitPartCount. Look 3 runs from 5 up to 8 and shows parts 5, 6 and 7.
constexpr std::array<int, outfitLookCount + 1> lookStart = {0, 2, 5, 8, 11, 15, 18, 22, 26, 29, 33, 37, 40};

} // namespace

// Place 2 lies 2.5 units behind firstQ.
glm::vec3 queuePosition(glm::vec3 firstQ, int i, bool isReverse) {
    const glm::vec3 d = isReverse ? glm::vec3{0.0f, 0.0f, 1.0f} : glm::vec3{0.0f, 0.0f, -1.0f};
    return firstQ + queueSpacing * static_cast<float>(i) * d;
}

glm::vec3 sellingLinePosition(glm::vec3 firstQ, int i, float standMargin) {
    return firstQ + glm::vec3{0.0f, 0.0f, 1.0f} * (static_cast<float>(i) * standMargin);
}

// The spread grows with the index: margin 0.5 and i = 4 give m = 2, so up to 2 sideways and 1 to
// 2.5 towards -z. For i = 0 both ranges shrink to zero.
glm::vec3 sellingCrowdPosition(glm::vec3 firstQ, int i, float standMargin, platform::Random& random) {
    const float m = standMargin * static_cast<float>(i);
    const float a = random.range(-m, m);
    const float b = random.range(0.5f * m, 1.25f * m);
    return firstQ + glm::vec3{a, 0.0f, -b};
}

glm::vec3 counterItemPosition(int n) {
    return {0.0f, counterPileBase + counterPileStep * static_cast<float>(n), itemFrontOffset};
}

glm::vec3 sellingItemPosition(int n) {
    return {0.0f, sellingPileBase + sellingPileStep * static_cast<float>(n), itemFrontOffset};
}

// A reversed floor mirrors both axes, so the same u leads to the opposite side.
glm::vec3 leavingFarPoint(glm::vec3 position, bool isReverse, float u) {
    if (isReverse) return position + glm::vec3{farSideways * u, 0.0f, farAway};
    return position + glm::vec3{-farSideways * u, 0.0f, -farAway};
}

std::span<const int> outfitSet(int look) {
    // Look 0 would read the entry before the table's start, so it is refused here.
    if (look < 1 || look > outfitLookCount) return {};
    const auto from = static_cast<std::size_t>(lookStart[static_cast<std::size_t>(look - 1)]);
    const auto to = static_cast<std::size_t>(lookStart[static_cast<std::size_t>(look)]);
    // The span points into a constant with static lifetime and stays valid after the return.
    return std::span<const int>(allParts).subspan(from, to - from);
}

} // namespace bw
