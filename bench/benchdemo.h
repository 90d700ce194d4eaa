#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "admin/demodata.h"
#include "admin/installation.h"
#include "admin/stopsignals.h"

namespace os::bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A value of /proc/self/status in MB ("VmHWM": peak resident, "VmRSS").
inline double statusMb(const char* name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + key.size()) / 1024.0;
    return 0;
}

// SIGTERM and SIGINT (a time limit, Ctrl+C) during a run. Left to the
// Firebird client library, its own handler shuts the embedded engine down
// under the running statement and the benchmark dies with "connection
// shutdown" in whatever it was measuring. Taken here instead, the benchmark
// stops between its steps and says so. Call first thing in main, before any
// thread starts.
inline const admin::StopSignals& stopSignals()
{
    static admin::StopSignals stop;
    return stop;
}

class Stopped : public std::runtime_error {
public:
    Stopped() : std::runtime_error("stopped by a signal") {}
};

// Throws Stopped when a stop was asked for.
inline void checkStop()
{
    if (stopSignals().flag())
        throw Stopped();
}

// The options every demo benchmark takes: --assets N, --dir DIR and, where
// it repeats, --runs R. Without --dir the demo goes into a temporary folder
// that the benchmark removes at the end.
struct DemoArgs {
    int assets = 100000;
    int runs = 3;
    std::optional<std::filesystem::path> dir;
    bool temporary = false;
};

// False (after printing the usage) on an unknown or incomplete option.
inline bool parseDemoArgs(int argc, char** argv, const char* name, bool withRuns, DemoArgs& out)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool value = i + 1 < argc;
        if (!std::strcmp(a, "--assets") && value)
            out.assets = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--dir") && value)
            out.dir = std::filesystem::path(argv[++i]);
        else if (withRuns && !std::strcmp(a, "--runs") && value)
            out.runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--assets N] [--dir DIR]%s\n", name, withRuns ? " [--runs R]" : "");
            return false;
        }
    }
    if (!out.dir) {
        out.temporary = true;
        out.dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    }
    return true;
}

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
    const auto t0 = Clock::now();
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
                seconds(Clock::now() - t0));
}

}  // namespace os::bench
