/*
 * Measures how long a list result takes to be written in each output format. ListResult generates
 * the JSON once per run, and BM_WriteList then formats it repeatedly into one string. The formats
 * share the same input and columns, and throughput counts input bytes, so their figures can be
 * compared directly.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Korvane.Cli/output/OutputFormatter.h"

using namespace Korvane::Cli;
using Output::OutputType;

namespace {

// A paged list result of n records of about 250 bytes each (n = 200000 is about 50 MB), with
// dates, amounts, non-ASCII text and a nested object.
std::string ListResult(std::int64_t n) {
    std::string json = R"({"pagination":{"page":1},"items":[)";
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        if (i > 0) json += ',';
        // The note holds a semicolon, a pipe and quotes, characters that delimited formats have to
        // quote or escape. The last two literals have no comma between them, so they join into one
        // piece.
        const std::string_view pieces[] = {
            R"({"id":)",
            id,
            R"(,"number":"INV-)",
            id,
            R"(","companyName":"Soci\u00e9t\u00e9 )",
            id,
            R"( & Co","email":"billing)",
            id,
            R"(@example.com","totalAmount":)",
            id,
            R"(.5,"createdAt":"2024-05-01T13:45:00Z","status":"paid",)",
            R"("note":"a;b|c \"quoted\"","address":{"city":"K\u00f6ln","zip":"50667"}})"};
        for (std::string_view piece : pieces) json.append(piece);
    }
    json.append("]}");
    return json;
}

// Picks eight columns, one of them, address.city, from the nested object. Built once here so that
// the timed loop does not construct it.
const std::optional<std::string> Columns =
    "id|number|companyName|email|totalAmount|createdAt|address.city|note";

void BM_WriteList(benchmark::State& state, OutputType type) {
    const std::string json = ListResult(state.range(0));
    std::string text;
    Output::OutputTarget out(text, 200);
    for (auto _ : state) {
        // The target was made over this string, so it is emptied before each round to keep output
        // from piling up.
        text.clear();
        Output::OutputFormatter::WriteList(json, type, Columns, std::nullopt, true, out);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
    state.SetComplexityN(state.range(0));
}

// Gives each format the sizes 1024, 4096, 32768 and 65536, so their growth can be compared.
#define OUTPUT_BENCHMARK(name, type) \
    BENCHMARK_CAPTURE(BM_WriteList, name, type)->RangeMultiplier(8)->Range(1 << 10, 1 << 16)->Complexity()
OUTPUT_BENCHMARK(Table, OutputType::Table);
OUTPUT_BENCHMARK(Json, OutputType::Json);
OUTPUT_BENCHMARK(CompactJson, OutputType::CompactJson);
OUTPUT_BENCHMARK(ColoredJson, OutputType::ColoredJson);
OUTPUT_BENCHMARK(Yaml, OutputType::Yaml);
OUTPUT_BENCHMARK(Markdown, OutputType::Markdown);
OUTPUT_BENCHMARK(CsvUs, OutputType::CsvUs);
OUTPUT_BENCHMARK(Tsv, OutputType::Tsv);

}  // namespace
