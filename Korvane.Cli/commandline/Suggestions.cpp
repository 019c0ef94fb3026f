/*
 * Finds names to offer for a word that matched nothing, and names that complete a partly typed
 * one. Both searches gather the sub-commands of a command and its valid options, inherited ones
 * included, and return copies of the names. The typo search ranks by edit distance and then by
 * common prefix, while completion filters by prefix and sorts alphabetically.
 */
#include "Korvane.Cli/commandline/Suggestions.h"

#include <algorithm>
#include <numeric>

#include "Korvane.Cli/commandline/Symbols.h"

namespace Korvane::Cli::CommandLine {

namespace {

constexpr std::size_t MaxDistance = 3;

// Keeps a single row of the distance table: before pass i, row[j] is the distance from the first i
// - 1 bytes of `a` to the first j of `b`. Swapped letters cost two edits, so "hlep" is 2 away from
// "help". It compares bytes, so letter case matters.
std::size_t Levenshtein(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old value must be saved before it is overwritten, since the next column needs it
            // as its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

struct Match {
    std::string name;
    std::size_t distance, prefix;
};

// For "lis", both "list" and "lib" are at distance 1, but "list" shares three letters and "lib"
// two, so "list" comes first.
bool Closer(const Match& a, const Match& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.prefix > b.prefix;
}

}  // namespace

std::vector<std::string> TypoCandidates(const Command& command, std::string_view token) {
    // Every name and every alias is a candidate of its own.
    std::vector<Match> matches;
    const auto consider = [&](std::string_view name) {
        const std::size_t distance = Levenshtein(token, name);
        if (distance <= MaxDistance)
            matches.push_back({std::string(name), distance, CommonPrefix(token, name)});
    };
    for (const Option* option : ValidOptions(command))
        for (const std::string_view alias : option->Aliases()) consider(alias);
    for (const auto& sub : command.Subcommands()) consider(sub->Name());
    // Stable, so full ties keep the order of collection, options before sub-commands.
    std::stable_sort(matches.begin(), matches.end(), Closer);

    std::vector<std::string> names;
    for (const Match& match : matches) {
        // After sorting, the front has the smallest distance: distances 1, 1, 2 yield the first
        // two names.
        if (match.distance != matches.front().distance) break;
        names.push_back(match.name);
    }
    return names;
}

std::vector<std::string> Completions(const Command& command, std::string_view partial) {
    std::vector<std::string> names;
    for (const auto& sub : command.Subcommands()) names.emplace_back(sub->Name());
    for (const Option* option : ValidOptions(command)) {
        for (const std::string_view name : DisplayAliases(*option)) names.emplace_back(name);
    }
    std::erase_if(names, [partial](const std::string& name) { return !name.starts_with(partial); });
    std::sort(names.begin(), names.end());
    // Removes only neighbouring duplicates, so it depends on the sort before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace Korvane::Cli::CommandLine
