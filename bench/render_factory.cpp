// The windowed game with the autopilot in the factory heaviest to draw, built out: runs build/beltworks in a window
// (under Xvfb when there is no display) from a fresh data folder whose store holds the factory's unlock
// index two positions before its end, so machines, belts and the raw piles stand as late in the factory,
// and prints the game's own frame figures (--frame-stats: mean, median and p99 frame time, triangles and
// draw calls per frame, peak memory) for each run and their spread against the targets.
//
//   build/bench/render_factory [--runs 3] [--frames 3600] [--size 1280x720] [--scene N] [--cores A,B]
//                              [--unlock-index I] [--content DIR] [--seed S] [--game PATH] [--screenshot PNG]
//                              [--rank 1]
//
// --cores pins the game, its rasteriser threads (LP_NUM_THREADS, one per core) and the X server to those
// cores; without it the game runs where the benchmark runs. The factory measured is the build list's scene
// with a level manager whose parts and raw piles draw the most triangles built out (`heaviestFactory` in
// BusiestFactory.h: the frame's cost follows its triangles, not its machines); --scene 1 measures the
// tutorial.
// --game measures another build of the game (a copy kept from before a change, run beside this one);
// --screenshot writes the last frame of each run: the runs step 1/60 s a frame, so two builds show the
// same moment of play. --rank 1 prints every scene's estimate of triangles and plays nothing.
#include "BusiestFactory.h"

#include "platform/PrefsStore.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path gameBinary() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "beltworks";
}

struct RunFigures {
    double meanMs = 0.0, medianMs = 0.0, p99Ms = 0.0, maxMs = 0.0;
    double triangles = 0.0, drawCalls = 0.0;
    int maxTriangles = 0, maxDrawCalls = 0;
    double peakMb = 0.0;
    double cpuMs = 0.0; // processor time a frame, all threads
};

// From the game's --frame-times file (microseconds, triangles, draw calls per frame) and the peak memory
// of its --frame-stats line.
std::optional<RunFigures> readRun(const std::filesystem::path& times, const std::string& statsLine) {
    std::ifstream in(times);
    std::vector<double> ms;
    RunFigures f;
    double us = 0.0;
    int tris = 0, calls = 0;
    while (in >> us >> tris >> calls) {
        ms.push_back(us / 1000.0);
        f.triangles += tris;
        f.drawCalls += calls;
        f.maxTriangles = std::max(f.maxTriangles, tris);
        f.maxDrawCalls = std::max(f.maxDrawCalls, calls);
    }
    if (ms.empty()) return std::nullopt;
    const double n = static_cast<double>(ms.size());
    for (double m : ms) f.meanMs += m / n;
    f.triangles /= n;
    f.drawCalls /= n;
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))]; };
    f.medianMs = at(0.5);
    f.p99Ms = at(0.99);
    f.maxMs = ms.back();
    if (const std::size_t p = statsLine.find("peak memory "); p != std::string::npos)
        f.peakMb = std::atof(statsLine.c_str() + p + 12);
    if (const std::size_t p = statsLine.find("processor "); p != std::string::npos)
        f.cpuMs = std::atof(statsLine.c_str() + p + 10);
    return f;
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

int main(int argc, char** argv) {
    int runs = 3;
    long long frames = 3600;
    int width = 1280, height = 720;
    std::optional<int> scene, unlockIndex;
    std::string cores, seed = "1", screenshot;
    bool rank = false;
    std::filesystem::path game = gameBinary();
    std::filesystem::path content = std::filesystem::path(BW_SOURCE_DIR) / "content";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--runs") {
            runs = std::max(1, std::atoi(value.c_str()));
        } else if (key == "--frames") {
            frames = std::max(120LL, std::atoll(value.c_str()));
        } else if (key == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                std::cerr << "render_factory: --size: expected WxH, got \"" << value << "\"\n";
                return 2;
            }
        } else if (key == "--scene") {
            scene = std::atoi(value.c_str());
        } else if (key == "--unlock-index") {
            unlockIndex = std::atoi(value.c_str());
        } else if (key == "--cores") {
            cores = value;
        } else if (key == "--content") {
            content = value;
        } else if (key == "--seed") {
            seed = value;
        } else if (key == "--game") {
            game = value;
        } else if (key == "--screenshot") {
            screenshot = value;
        } else if (key == "--rank") {
            rank = value == "1";
        } else {
            std::cerr << "render_factory: unknown option " << key << "\n";
            return 2;
        }
    }
    if (rank) {
        // Every factory's estimate, for choosing by hand or checking the choice.
        const nlohmann::json build = bench_factory::readJson(content / "build.json");
        bench_factory::DrawLoad load(content);
        if (build.is_discarded() || !build.contains("scenes")) return 1;
        for (const auto& path : build["scenes"])
            std::printf("%-28s about %lld triangles built out\n", path.get<std::string>().c_str(),
                        load.scene(bench_factory::readJson(content / path.get<std::string>())));
        return 0;
    }
    std::string description = "scene " + (scene ? std::to_string(*scene) : std::string("?"));
    if (!scene) scene = bench_factory::heaviestFactory(content, description);
    std::string sceneName;
    int unlockCount = 0;
    if (!scene || !bench_factory::factoryFacts(content, *scene, sceneName, unlockCount)) {
        std::cerr << "render_factory: no factory scene (a level manager with its unlock list) in "
                  << (content / "build.json") << (scene ? " at build index " + std::to_string(*scene) : "") << "\n";
        return 1;
    }
    const int index = unlockIndex.value_or(std::max(0, unlockCount - 2));

    std::string prefix;
    if (!cores.empty()) {
        const int count = static_cast<int>(std::count(cores.begin(), cores.end(), ',')) + 1;
        prefix = "LP_NUM_THREADS=" + std::to_string(count) + " taskset -c " + shellQuote(cores) + " ";
    }
    // The X server shares the pinned cores, as a desktop's compositor would.
    if (std::getenv("DISPLAY") == nullptr) {
        const int side = std::max(width, height);
        prefix += "xvfb-run -a -s " +
                  shellQuote("-screen 0 " + std::to_string(side) + "x" + std::to_string(side) + "x24") + " ";
    }
    std::printf("%s, build index %d, stored unlock index %d of %d; %dx%d, %lld frames a run%s%s\n", description.c_str(),
                *scene, index, unlockCount, width, height, frames, cores.empty() ? "" : ", cores ", cores.c_str());
    std::fflush(stdout);

    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("bw-render-factory-" + std::to_string(::getpid()));
    std::vector<RunFigures> results;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all(work);
        const std::filesystem::path data = work / "data";
        std::filesystem::create_directories(data);
        {
            bw::platform::PrefsStore store;
            const bw::platform::PrefsOpenResult opened = store.open(data);
            if (!opened.ok || !store.setInt(sceneName + "unlockindex", index) || !store.save()) {
                std::cerr << "render_factory: cannot write the store in " << data << ": " << opened.error << "\n";
                return 1;
            }
            store.close();
        }
        const std::filesystem::path times = work / "frames.txt", statsFile = work / "stats.txt";
        const std::string command =
            prefix + "env SDL_AUDIODRIVER=dummy " + shellQuote(game.string()) + " --autopilot --quiet --seed " +
            shellQuote(seed) + " --scene " + std::to_string(*scene) + " --frames " + std::to_string(frames) +
            " --size " + std::to_string(width) + "x" + std::to_string(height) + " --frame-stats --frame-times " +
            shellQuote(times.string()) + " --data-dir " + shellQuote(data.string()) + " --content " +
            shellQuote(content.string()) + (screenshot.empty() ? "" : " --screenshot " + shellQuote(screenshot)) +
            " > " + shellQuote(statsFile.string()) + " 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::ifstream log(statsFile);
            std::cerr << "render_factory: the game failed: " << command << "\n" << log.rdbuf() << "\n";
            std::filesystem::remove_all(work);
            return 1;
        }
        std::ifstream statsIn(statsFile);
        std::string line, statsLine;
        while (std::getline(statsIn, line))
            if (line.rfind("frames ", 0) == 0) statsLine = line;
        const std::optional<RunFigures> f = readRun(times, statsLine);
        if (!f) {
            std::cerr << "render_factory: run " << run + 1 << " measured no frame\n";
            std::filesystem::remove_all(work);
            return 1;
        }
        std::printf(
            "run %d: mean %.2f ms (%.1f fps), median %.2f ms, p99 %.2f ms, max %.2f ms; triangles %.0f (max %d); "
            "draw calls %.1f (max %d); peak memory %.1f MB; processor %.1f ms a frame\n",
            run + 1, f->meanMs, 1000.0 / f->meanMs, f->medianMs, f->p99Ms, f->maxMs, f->triangles, f->maxTriangles,
            f->drawCalls, f->maxDrawCalls, f->peakMb, f->cpuMs);
        std::fflush(stdout);
        results.push_back(*f);
    }
    std::filesystem::remove_all(work);

    const auto spread = [&results](double RunFigures::*field) {
        double lo = 1e30, hi = -1e30;
        for (const RunFigures& r : results) {
            lo = std::min(lo, r.*field);
            hi = std::max(hi, r.*field);
        }
        return std::make_pair(lo, hi);
    };
    const auto [meanLo, meanHi] = spread(&RunFigures::meanMs);
    const auto [p99Lo, p99Hi] = spread(&RunFigures::p99Ms);
    const auto [medLo, medHi] = spread(&RunFigures::medianMs);
    const auto [memLo, memHi] = spread(&RunFigures::peakMb);
    const auto [triLo, triHi] = spread(&RunFigures::triangles);
    const auto [cpuLo, cpuHi] = spread(&RunFigures::cpuMs);
    const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    std::printf("%d runs: mean %.2f-%.2f ms (%.1f-%.1f fps; target 60: %s), median %.2f-%.2f ms, p99 %.2f-%.2f ms "
                "(target under 25: %s), triangles %.0f-%.0f, peak memory %.1f-%.1f MB (target under 200: %s), "
                "processor %.1f-%.1f ms a frame\n",
                runs, meanLo, meanHi, 1000.0 / meanHi, 1000.0 / meanLo, verdict(meanHi <= 1000.0 / 60.0 + 0.2), medLo,
                medHi, p99Lo, p99Hi, verdict(p99Hi < 25.0), triLo, triHi, memLo, memHi, verdict(memHi < 200.0), cpuLo,
                cpuHi);
    return 0;
}
