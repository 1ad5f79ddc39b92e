// Frame cost benchmark: what one frame of the demo costs on this machine's
// OpenGL, with glFinish so the renderer's work is counted, not just queued.
//
//   idle      the real shader pair, warp off
//   rippling  the real shader pair, ring mid-screen at radius 150
//   floor     the same frame through a pass-through pair that only samples "tex"
//
// Also the start-up steps that can be repeated (shader build, background
// preparation) and one timed init(). Prints the ratios rippling/floor and
// idle/floor and how many times over the 60 frames a second a rippling frame
// would allow.
// Run: scripts/bench.sh   (builds with -DSHADERDEMO_BENCH=ON, runs under Xvfb)
#include <benchmark/benchmark.h>

#include <allegro5/allegro_opengl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "demo.h"
#include "inprocess.h"
#include "scratch.h"

namespace {

ALLEGRO_SHADER *rippleShader = nullptr;
ALLEGRO_SHADER *floorShader = nullptr;

// One frame of a pair (through a pointer, since the pairs are built in
// main(), after the benchmarks are registered) at a state.
void BM_Frame(benchmark::State &state, ALLEGRO_SHADER *const *shader, bool warp, float radius) {
    myShader = *shader;
    for (auto _ : state) {
        drawFrame(warp, radius, phaseOf(radius), 400, 300);
        glFinish();
    }
}
// The three frames one after another in every iteration, each timed on its
// own: slow drift of a shared machine then hits all three alike, so the
// ratios of their medians are steadier than those of separate runs.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}
std::map<std::string, double> interleaved;  // median seconds per frame kind
// With SHADERDEMO_BENCH_BASELINE=DIR, a second pair from DIR (for example
// the previous version of the files) rippling in the same iterations, so a
// change to the look is compared within one run.
ALLEGRO_SHADER *baselineShader = nullptr;
void BM_InterleavedFrames(benchmark::State &state) {
    const int kinds = baselineShader != nullptr ? 4 : 3;
    std::vector<double> times[4];
    ALLEGRO_SHADER *shaders[4] = {floorShader, rippleShader, rippleShader, baselineShader};
    const bool warps[4] = {false, false, true, true};
    const float radii[4] = {0.0f, 0.0f, 150.0f, 150.0f};
    for (auto _ : state) {
        for (int k = 0; k < kinds; ++k) {
            myShader = shaders[k];
            const auto t0 = std::chrono::steady_clock::now();
            drawFrame(warps[k], radii[k], phaseOf(radii[k]), 400, 300);
            glFinish();
            times[k].push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    interleaved["floor"] = median(times[0]);
    interleaved["idle"] = median(times[1]);
    interleaved["rippling"] = median(times[2]);
    state.counters["floor_ms"] = interleaved["floor"] * 1e3;
    state.counters["idle_ms"] = interleaved["idle"] * 1e3;
    state.counters["rippling_ms"] = interleaved["rippling"] * 1e3;
    if (baselineShader != nullptr) {
        interleaved["baseline"] = median(times[3]);
        state.counters["baseline_ms"] = interleaved["baseline"] * 1e3;
    }
}

void BM_BuildShader(benchmark::State &state) {
    for (auto _ : state) {
        ALLEGRO_SHADER *s = create_shader(myShaderVertFileName, myShaderFragFileName);
        glFinish();
        benchmark::DoNotOptimize(s);
        state.PauseTiming();
        al_destroy_shader(s);
        state.ResumeTiming();
    }
}
void BM_PrepareBackground(benchmark::State &state) {
    for (auto _ : state) {
        prepareBackground(myImageFileName);
        glFinish();
    }
}

// Keeps the median of each benchmark for the summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> median;  // seconds per iteration
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name == "median") {
                median[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / 1e9;  // time unit is ns
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK_CAPTURE(BM_Frame, floor, &floorShader, false, 0.0f)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.15);
BENCHMARK_CAPTURE(BM_Frame, idle, &rippleShader, false, 0.0f)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.15);
BENCHMARK_CAPTURE(BM_Frame, rippling, &rippleShader, true, 150.0f)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.15);
BENCHMARK(BM_InterleavedFrames)->Iterations(300);
BENCHMARK(BM_BuildShader)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(5);
BENCHMARK(BM_PrepareBackground)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(10);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    const auto before = std::chrono::steady_clock::now();
    if (const std::string error = inprocess::startWithData(); !error.empty()) {
        std::fprintf(stderr, "start-up failed: %s\n", error.c_str());
        return 1;
    }
    glFinish();
    const double initSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    rippleShader = myShader;
    floorShader =
        inprocess::buildShader(harness::readFile(inprocess::dataFile("myShaderVert.glsl")),
                               harness::readFile(inprocess::fixture("plainFrag.glsl")));
    if (floorShader == nullptr) {
        return 1;
    }
    if (const char *dir = std::getenv("SHADERDEMO_BENCH_BASELINE")) {
        baselineShader =
            inprocess::buildShader(harness::readFile(std::string(dir) + "/myShaderVert.glsl"),
                                   harness::readFile(std::string(dir) + "/myShaderFrag2.glsl"));
        if (baselineShader == nullptr) {
            return 1;
        }
    }

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto get = [&](const char *name) { return reporter.median[name]; };
    std::printf("\nseparate runs, medians: floor %.3f ms, idle %.3f ms, rippling %.3f ms\n",
                get("BM_Frame/floor") * 1e3, get("BM_Frame/idle") * 1e3,
                get("BM_Frame/rippling") * 1e3);
    // The ratios come from the interleaved run when it ran.
    const bool haveInterleaved = interleaved.count("floor") != 0;
    const double floorFrame = haveInterleaved ? interleaved["floor"] : get("BM_Frame/floor");
    const double idle = haveInterleaved ? interleaved["idle"] : get("BM_Frame/idle");
    const double rippling = haveInterleaved ? interleaved["rippling"] : get("BM_Frame/rippling");
    std::printf("%s medians: floor %.3f ms, idle %.3f ms, rippling %.3f ms\n",
                haveInterleaved ? "interleaved" : "separate", floorFrame * 1e3, idle * 1e3,
                rippling * 1e3);
    if (floorFrame > 0.0) {
        std::printf("rippling / floor  %.2f\n", rippling / floorFrame);
        if (interleaved.count("baseline") != 0) {
            std::printf("baseline / floor  %.2f   (the pair from SHADERDEMO_BENCH_BASELINE)\n",
                        interleaved["baseline"] / floorFrame);
        }
        std::printf("idle / floor      %.2f\n", idle / floorFrame);
    }
    if (rippling > 0.0) {
        std::printf("headroom          %.1f x the 60 frames a second the timer asks for\n",
                    1.0 / rippling / 60.0);
    }
    std::printf(
        "init() once       %.1f ms (library install to built shader, Xvfb start "
        "excluded)\n",
        initSeconds * 1e3);
    return 0;
}
