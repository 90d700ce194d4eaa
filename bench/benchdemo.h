#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "admin/demodata.h"
#include "admin/installation.h"

namespace os::bench {

// The installation a benchmark measures on: the one already in dir, or a demo
// of the given size made there (cards recomputed or not).
inline void openOrMakeDemo(std::optional<admin::Installation>& inst, const std::filesystem::path& dir, int assets,
                           bool recomputeCards)
{
    namespace fs = std::filesystem;
    if (fs::exists(dir) && !fs::is_empty(dir)) {
        inst.emplace(admin::Installation::open(dir));
        std::printf("Installation: %s (existing)\n", dir.string().c_str());
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    admin::InitOptions init;
    init.dir = dir;
    inst.emplace(admin::Installation::create(init));
    admin::DemoOptions demo;
    demo.assets = assets;
    demo.recomputeCards = recomputeCards;
    admin::populateDemo(*inst, inst->aliases().front(), demo, [](const std::string& line) {
        std::printf("  %s\n", line.c_str());
        std::fflush(stdout);
    });
    std::printf("Installation: %s, demo of %d assets made in %.1f s\n", dir.string().c_str(), assets,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

}  // namespace os::bench
