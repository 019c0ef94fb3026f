#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "Korvane.Cli/actions/KorvaneActionBase.h"

using Korvane::Cli::Actions::KorvaneActionBase;

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// Resets the peak of the resident memory to what is resident now.
void ResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// Converts (or refuses) the text and reports the peak memory the conversion added, as a
// multiple of the file's size.
void Convert(benchmark::State& state, const std::function<std::string()>& make) {
    const std::string text = make();
    double peak = 0;
    bool refused = false;
    for (auto _ : state) {
        ResetPeak();
        const double before = StatusBytes("VmRSS");
        try {
            benchmark::DoNotOptimize(KorvaneActionBase::YamlToJson(text));
        } catch (const std::runtime_error&) {
            refused = true;
        }
        peak = std::max(peak, StatusBytes("VmHWM") - before);
    }
    state.counters["file_bytes"] = static_cast<double>(text.size());
    state.counters["peak_per_file_byte"] = peak / static_cast<double>(text.size());
    state.counters["refused"] = refused;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// 1 MB of ordinary records, for comparison.
void Records(benchmark::State& state) {
    Convert(state, [] {
        return Repeat("- id: 17\n  name: Customer Ltd\n  city: Gent\n  active: true\n  tags: [a, b]\n",
                      15'000);
    });
}

// 20,000 keys that are sequences.
void CollectionKeys(benchmark::State& state) {
    Convert(state, [] { return Repeat("? [key, 1]\n: value\n", 20'000); });
}

// Anchors of long strings, each level naming the one before ten times.
void StringAliases(benchmark::State& state) {
    Convert(state, [] {
        std::string text = "a0: &a0 " + std::string(1 << 20, 'x') + "\n";
        for (int level = 1; level < 8; ++level) {
            // Appended piece by piece: "a" + text trips a false -Wrestrict in g++ 12.
            std::string previous = "*a";
            previous += std::to_string(level - 1);
            const std::string name = std::to_string(level);
            text.append("a").append(name).append(": &a").append(name).append(" [");
            text.append(Repeat(previous + ", ", 9)).append(previous).append("]\n");
        }
        return text;
    });
}

// 10 MB of nested flow sequences.
void NestedFlow(benchmark::State& state) {
    Convert(state, [] { return std::string(10 << 20, '['); });
}

// 1 MB of small flow collections side by side: the most nodes per byte.
void DenseFlow(benchmark::State& state) {
    Convert(state, [] {
        std::string text = "[";
        return text.append(Repeat("[], ", 250'000)).append("[]]");
    });
}

// 100,000 anchors of different names: what the aliases may need is kept for every one.
void ManyAnchors(benchmark::State& state) {
    Convert(state, [] {
        std::string text;
        for (int i = 0; i < 100'000; ++i) text.append("- &a").append(std::to_string(i)).append(" 1\n");
        return text;
    });
}

// Records and one flow sequence of 131,001 items on one line.
void LongFlowLine(benchmark::State& state) {
    Convert(state, [] {
        return Repeat("- id: 17\n  name: Customer Ltd\n  city: Gent\n  active: true\n  tags: [a, b]\n",
                      13'000)
            .append("- [")
            .append(Repeat("1,", 131'000))
            .append("1]\n");
    });
}

// One flow sequence of 1,000,001 items on one line, where it might be a key.
void FlowLineAtTheTop(benchmark::State& state) {
    Convert(state, [] { return std::string("[").append(Repeat("1, ", 1'000'000)).append("1]"); });
}

// 20,000 tag directives, and as many nodes tagged through the last of them.
void TagDirectives(benchmark::State& state) {
    Convert(state, [] {
        std::string text;
        for (int i = 0; i < 20'000; ++i)
            text.append("%TAG !t").append(std::to_string(i)).append("! tag:example.com,2000:\n");
        return text.append("---\n").append(Repeat("- !t19999!x 1\n", 20'000));
    });
}

}  // namespace

BENCHMARK(Records)->Unit(benchmark::kMillisecond);
BENCHMARK(CollectionKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(StringAliases)->Unit(benchmark::kMillisecond);
BENCHMARK(NestedFlow)->Unit(benchmark::kMillisecond);
BENCHMARK(DenseFlow)->Unit(benchmark::kMillisecond);
BENCHMARK(ManyAnchors)->Unit(benchmark::kMillisecond);
BENCHMARK(LongFlowLine)->Unit(benchmark::kMillisecond);
BENCHMARK(FlowLineAtTheTop)->Unit(benchmark::kMillisecond);
BENCHMARK(TagDirectives)->Unit(benchmark::kMillisecond);
