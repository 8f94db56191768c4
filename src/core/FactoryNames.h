#pragma once

#include <string>

namespace bw {

/// The player-facing name of the factory at `buildIndex` (the campaign's themes): "TOY DUCKS" for the
/// tutorial factory, "POP-ITS" for the first regular one, and so on; empty outside 1..10.
std::string factoryTheme(int buildIndex);
/// What the HUD calls the factory: "TUTORIAL · TOY DUCKS", "FACTORY 2 · POP-ITS"; empty outside 1..10.
std::string factoryTitle(int buildIndex);

} // namespace bw
