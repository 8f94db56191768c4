// The peer engine load: `peer_load n_objects=1000 n_triggers=100 n_bodies=20 n_routines=100 [n_items=300]
// [frames=600 warmup=60]`, printing one line `RESULT {json}`.
#include "PeerWorkload.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <numeric>
#include <string>

// Turns key=value arguments into a PeerConfig, runs the workload once and prints its figures as
// one line of JSON after the word RESULT. Parsing finishes before any work starts, so a word
// without an equals sign or with an unknown key ends the run with exit code 2 and no RESULT line.
// Frame times are sorted in a copy for the percentiles, while the mean is taken from the original
// samples. Both per-frame means divide by the number of samples returned, not by the requested
// frame count.
int main(int argc, char** argv) {
    bw::bench::PeerConfig cfg;
    for (int i = 1; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        if (eq == nullptr) {
            std::cerr << "peer_load: expected key=value, got \"" << argv[i] << "\"\n";
            return 2;
        }
        const std::string key(argv[i], static_cast<std::size_t>(eq - argv[i]));
        const int value = std::atoi(eq + 1);
        if (key == "n_objects")
            cfg.objects = value;
        else if (key == "n_triggers")
            cfg.triggers = value;
        else if (key == "n_bodies")
            cfg.bodies = value;
        else if (key == "n_routines")
            cfg.routines = value;
        else if (key == "n_items")
            cfg.items = value;
        else if (key == "frames")
            cfg.frames = value;
        else if (key == "warmup")
            cfg.warmup = value;
        else {
            std::cerr << "peer_load: unknown key \"" << key << "\"\n";
            return 2;
        }
    }
    const bw::bench::PeerResult r = bw::bench::runPeerWorkload(cfg);
    std::vector<double> sorted = r.frameMs;
    std::sort(sorted.begin(), sorted.end());
    // Picks the sample at index q times the size, rounded down: with 600 samples, 0.5 reads index
    // 300 and 0.95 reads index 570. The clamp to the last index keeps q = 1 in range, and an empty
    // run gives 0 instead of indexing nothing.
    auto at = [&](double q) {
        return sorted.empty() ? 0.0
                              : sorted[std::min(sorted.size() - 1,
                                                static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
    };
    const double total = std::accumulate(r.frameMs.begin(), r.frameMs.end(), 0.0);
    nlohmann::json out = {
        {"engine", "beltworks"},
        {"cfg",
         {{"n_objects", cfg.objects},
          {"n_triggers", cfg.triggers},
          {"n_bodies", cfg.bodies},
          {"n_routines", cfg.routines},
          {"n_items", cfg.items},
          {"warmup", cfg.warmup}}},
        {"build_ms", r.buildMs},
        {"frames", cfg.frames},
        {"physics_ticks", r.physicsTicks},
        {"frame_ms_mean", sorted.empty() ? 0.0 : total / static_cast<double>(sorted.size())},
        {"frame_ms_median", at(0.5)},
        {"frame_ms_p95", at(0.95)},
        {"frame_ms_max", sorted.empty() ? 0.0 : sorted.back()},
        {"cpu_ms_mean", sorted.empty() ? 0.0 : r.windowCpuMs / static_cast<double>(sorted.size())},
        {"events_window",
         {{"enters", r.counts.enters},
          {"exits", r.counts.exits},
          {"stay", r.counts.stay},
          {"timer_steps", r.counts.timerSteps},
          {"frame_steps", r.counts.frameSteps},
          {"turns", r.counts.turns},
          {"item_arrivals", r.counts.arrivals}}},
    };
    std::printf("RESULT %s\n", out.dump().c_str());
    return 0;
}
