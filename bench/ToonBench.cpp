/*
 * Measures how the time to write and read TOON grows with the input's size. Each benchmark builds
 * its input before the timed loop, so only the writer or the reader is timed, and reports its n
 * for the complexity fit. The read of list results takes its text from the writer, so a change in
 * the writer's output also changes what that benchmark reads.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

#include "Korvane.Cli/input/ToonReader.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ToonWriter.h"

using namespace Korvane::Cli;

namespace {

// Appended rather than built with "x" + text, which trips a false -Wrestrict in g++ 12.
std::string Numbered(std::string prefix, std::int64_t i) {
    return prefix += std::to_string(i);
}

// A list result of n records mixing every form: folded keys, tabular rows, scalar arrays and
// "- " items.
Json::Value ListResult(std::int64_t n) {
    using Json::Value;
    Value items = Value::Array();
    for (std::int64_t i = 0; i < n; ++i) {
        // Used for both rows of "lines", so their keys match and their values are scalars.
        const Value line =
            Value::Object({{"sku", Value::String(Numbered("x", i))}, {"qty", Value::Number(-i)}});
        items.Push(Value::Object({
            {"id", Value::Number(i)},
            {"name", Value::String("Customer " + std::to_string(i) + ", Ltd")},
            {"address", Value::Object({{"city", Value::String("Gent")}})},
            {"tags", Value::Array({Value::String("a"), Value::String("b")})},
            {"lines", Value::Array({line, line})},
        }));
    }
    return Value::Object({{"pagination", Value::Object({{"page", Value::Number(std::int64_t{1})}})},
                          {"items", std::move(items)}});
}

// One object with n dotted keys, each reaching into a member already set.
std::string WideDottedObject(std::int64_t n) {
    std::string toon;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string key = Numbered("k", i);
        // For n = 2 the keys are k0.a, k0.b, k1.a, k1.b: every second line must find the member
        // set just before it, so a lookup that scans all members would show as quadratic time.
        toon += key + ".a: 1\n" + key + ".b: x\n";
    }
    return toon;
}

void BM_ToonWrite(benchmark::State& state) {
    const Json::Value root = ListResult(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Output::ToonWriter::Write(root));
    state.SetComplexityN(state.range(0));
}
// Runs n = 256, 1024, 4096, 16384 and 65536, and fits the growth over these five.
BENCHMARK(BM_ToonWrite)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

void BM_ToonRead(benchmark::State& state) {
    const std::string toon = Output::ToonWriter::Write(ListResult(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Input::ToonReader::ToJson(toon));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * toon.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ToonRead)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

void BM_ToonReadWideDottedObject(benchmark::State& state) {
    const std::string toon = WideDottedObject(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Input::ToonReader::ToJson(toon));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ToonReadWideDottedObject)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

}  // namespace
