#pragma once

#include <vector>

namespace bw::platform::detail {

// The game's short effects, synthesised as mono samples at `rate`. Each is recognisable on its own and short
// enough to be cut by the next one without the cut standing out.

/// An item lands on the stack: a quick rising pop (about 0.1 s).
std::vector<float> synthGetSound(int rate);
/// An item or banknote leaves the stack: a falling plop (about 0.12 s).
std::vector<float> synthDropSound(int rate);
/// Something unlocks: a bright major arpeggio (about 0.55 s).
std::vector<float> synthUnlockSound(int rate);
/// An upgrade is bought: a rising sweep ending in a sparkle (about 0.7 s).
std::vector<float> synthUpgradeSound(int rate);
/// The factory is complete: a short fanfare ending on a held chord (about 1.5 s).
std::vector<float> synthWinSound(int rate);
/// Money is collected: a two-note coin chime (about 0.35 s).
std::vector<float> synthMoneySound(int rate);

} // namespace bw::platform::detail
