#include "app/ReplayPlayer.h"
#include "app/Runner.h"

#include <iostream>

// Built when this program has no windowed loop (configured without the renderer).
#if !defined(BW_HAS_RENDER) || defined(BW_NO_WINDOW_LOOP)
namespace bw::app {
int runWindowed(Game&) {
    std::cerr << "beltworks: this build has no window; run with --headless\n";
    return 2;
}
int runWindowedReplay(ReplayPlayer&) {
    std::cerr << "beltworks: this build has no window; replay with --headless\n";
    return 2;
}
} // namespace bw::app
#endif
