/*
 * Measures parsing, writing and validating JSON on generated customer lists. Each benchmark builds
 * its input before the timed loop, so generation does not count. Those that take a range also
 * report how time grows with the number of records, while the others use a fixed 65,536 records,
 * about 12 MB. Throughput is based on input bytes, except in BM_Write, which counts the text it
 * produces.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "Korvane.Cli/json/Json.h"

using namespace Korvane::Cli;

namespace {

// A list of n customer records of about 190 bytes each (n = 270000 is about 50 MB).
std::string CustomerList(std::int64_t n) {
    // The comma goes before each record but the first, so n = 0 gives "[]" and no list ends in a
    // comma.
    std::string json = "[";
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        if (i > 0) json += ',';
        const std::string_view pieces[] = {
            R"({"id":)",
            id,
            R"(,"number":"C-)",
            id,
            R"(","companyName":"ACME Corporation )",
            id,
            R"(","firstName":"Chlo\u00e9","lastName":"Müller","email":"ann.smith@example.com","balance":)",
            id,
            R"(.50,"active":true,"tags":["a","b"]})"};
        for (std::string_view piece : pieces) json.append(piece);
    }
    json.append("]");
    return json;
}

void BM_Parse(benchmark::State& state) {
    const std::string json = CustomerList(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Json::Parse(json));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
    state.SetComplexityN(state.range(0));
}
// Runs with 512, 4096, 32768 and 262144 records.
BENCHMARK(BM_Parse)->RangeMultiplier(8)->Range(1 << 9, 1 << 18)->Complexity();

void BM_Write(benchmark::State& state, bool indented) {
    // Parsed once, outside the timing, so only the writing is measured.
    const Json::Value list = Json::Parse(CustomerList(state.range(0)));
    std::string text;
    for (auto _ : state) {
        // Emptied each round because Write appends; the size read after the loop is then that of
        // one document.
        text.clear();
        Json::Write(text, list, indented);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_Write, Compact, false)->RangeMultiplier(8)->Range(1 << 9, 1 << 18)->Complexity();
BENCHMARK_CAPTURE(BM_Write, Indented, true)->RangeMultiplier(8)->Range(1 << 9, 1 << 18)->Complexity();

// The same text is validated in both modes, so the difference between the two results is the cost
// of the UTF-8 check.
void BM_Validate(benchmark::State& state, Json::Utf8 utf8) {
    const std::string json = CustomerList(1 << 16);
    for (auto _ : state) Json::Validate(json, utf8);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK_CAPTURE(BM_Validate, Checked, Json::Utf8::Check);
BENCHMARK_CAPTURE(BM_Validate, AlreadyValid, Json::Utf8::AlreadyValid);

void BM_WriteValid(benchmark::State& state, bool indented) {
    const std::string json = CustomerList(1 << 16);
    std::size_t written = 0;
    for (auto _ : state) {
        // Restarted each round, so the total is the output of one pass. The callback only counts,
        // which keeps the cost of storing text out of the result.
        written = 0;
        Json::WriteValid(json, indented, [&written](std::string_view chunk) { written += chunk.size(); });
    }
    benchmark::DoNotOptimize(written);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK_CAPTURE(BM_WriteValid, Compact, false);
BENCHMARK_CAPTURE(BM_WriteValid, Indented, true);

// What the row forms do: check the list, then parse each item on its own.
void BM_ParseEachItem(benchmark::State& state) {
    const std::string json = CustomerList(1 << 16);
    for (auto _ : state) {
        // Splitting the list is timed along with the parsing. The items are views, so json has to
        // outlive them.
        const auto items = Json::ArrayItems(json);
        for (const std::string_view item : *items) benchmark::DoNotOptimize(Json::Parse(item));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ParseEachItem);

}  // namespace
