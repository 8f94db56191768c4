/*
 * Turns a scene's build index into the factory's display name, with an empty string for an index
 * that has no factory.
 */
#include "core/FactoryNames.h"

#include <array>

namespace bw {

std::string factoryTheme(int buildIndex) {
    static const std::array<const char*, 10> themes = {"TOY DUCKS",     "POP-ITS",        "TOOL WORKS", "CHAIR FACTORY",
                                                       "XMAS WORKSHOP", "ELECTRONICS",    "JEWELLERY",  "FARM",
                                                       "SUSHI BAR",     "DRINKS & PHONES"};
    // Build indices count from 1, the array from 0: 10 reads entry 9, while 0 and 11 give an empty
    // string.
    if (buildIndex < 1 || buildIndex > static_cast<int>(themes.size())) return {};
    return themes[static_cast<std::size_t>(buildIndex - 1)];
}

std::string factoryTitle(int buildIndex) {
    const std::string theme = factoryTheme(buildIndex);
    if (theme.empty()) return {};
    const std::string place = buildIndex == 1 ? "TUTORIAL" : "FACTORY " + std::to_string(buildIndex);
    return place + " \u2022 " + theme;
}

} // namespace bw
