/*
 * Prints the program's version and, when a check is asked for, compares it with the tag of the
 * latest published release. The release lookup turns its failures into an unknown version, so the
 * command still prints a result; only a cancellation that was really requested passes through. The
 * comparison parses both texts as semantic versions and falls back to plain equality when either
 * cannot be parsed. Table output is written line by line, while the other output types receive one
 * JSON object.
 */
#include "Korvane.Cli/actions/VersionAction.h"

#include <charconv>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/actions/AboutAction.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/http/PublicHttpClient.h"
#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Environment.h"
#include "Korvane.Cli/platform/Unicode.h"
#include "Korvane.Cli/platform/VisibleText.h"

namespace Korvane::Cli::Actions {

namespace {

namespace Unicode = Platform::Unicode;

// Decimal digits only (no sign, no white space) that fit 64 bits.
std::optional<std::uint64_t> ParseDigits(std::string_view digits) {
    std::uint64_t value = 0;
    if (digits.empty()) return std::nullopt;
    // from_chars stops at the first character that is no digit and takes no sign for an unsigned
    // type, so "12a" is caught by the end test and a number beyond 64 bits by the error code.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// An unsigned integer in the ordinary integer form: surrounding white space and a sign
// allowed ("-0" is zero; any other negative is no such number).
std::optional<std::uint64_t> ParseNumericIdentifier(std::string_view text) {
    text = Unicode::Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::optional<std::uint64_t> value = ParseDigits(text);
    // An empty optional also differs from 0, so a minus before something that is no number returns
    // none here as well.
    if (negative && value != 0) return std::nullopt;
    return value;
}

int Sign(int value) {
    // Each comparison yields 0 or 1, so the difference is -1, 0 or 1.
    return (value > 0) - (value < 0);
}

// Numbers compare by value and rank below text, so 2 comes before 11 and both come before beta.
// Comparing as text alone would put 11 first.
int CompareIdentifiers(const std::string& a, const std::string& b) {
    const std::optional<std::uint64_t> numberA = ParseNumericIdentifier(a);
    const std::optional<std::uint64_t> numberB = ParseNumericIdentifier(b);
    if (numberA && numberB) return (*numberA > *numberB) - (*numberA < *numberB);
    if (numberA) return -1;
    if (numberB) return 1;
    // string::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return Sign(a.compare(b));
}

// Gives at least one part, and keeps empty ones: "1..2" yields "1", "" and "2", which lets the
// caller reject them. The parts are views into the text and must not outlive it.
std::vector<std::string_view> SplitAtDots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        // For the last part dot is npos, and the huge length that results is cut by substr to what
        // remains.
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

}  // namespace

std::optional<VersionAction::SemVer> VersionAction::TryParse(std::string_view text) {
    text = Unicode::Trim(text);
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    // Build metadata is dropped before the dash is looked for; otherwise "1.0.0+a-b" would be
    // taken for a pre-release. Without a plus, find returns npos and the text stays whole.
    text = text.substr(0, text.find('+'));
    SemVer version;
    std::string_view core = text;
    // Only the first dash separates the core from the pre-release. "1.2.3-rc-1.4" has the core
    // 1.2.3 and the identifiers "rc-1" and "4".
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        core = text.substr(0, dash);
        for (const std::string_view identifier : SplitAtDots(text.substr(dash + 1))) {
            // A trailing dash or a doubled dot leaves an empty identifier, and the whole text is
            // then no version.
            if (identifier.empty()) return std::nullopt;
            version.preRelease.emplace_back(identifier);
        }
    }
    const std::vector<std::string_view> fields = SplitAtDots(core);
    if (fields.size() != 3) return std::nullopt;
    std::uint64_t* const targets[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<std::uint64_t> value = ParseDigits(fields[i]);
        if (!value) return std::nullopt;
        *targets[i] = *value;
    }
    return version;
}

// Returns -1, 0 or 1, or none when either text is no semantic version, which callers must keep
// apart from equal.
std::optional<int> VersionAction::CompareSemVer(std::string_view a, std::string_view b) {
    const std::optional<SemVer> left = TryParse(a);
    const std::optional<SemVer> right = TryParse(b);
    if (!left || !right) return std::nullopt;
    const std::uint64_t leftCore[] = {left->major, left->minor, left->patch};
    const std::uint64_t rightCore[] = {right->major, right->minor, right->patch};
    // The first differing field decides, so 1.10.0 is above 1.9.5. The unsigned values are
    // compared rather than subtracted, as a difference could wrap around.
    for (std::size_t i = 0; i < 3; ++i)
        if (leftCore[i] != rightCore[i]) return leftCore[i] < rightCore[i] ? -1 : 1;
    // A release is higher than any of its pre-releases.
    if (left->preRelease.empty() || right->preRelease.empty())
        return int{left->preRelease.empty()} - int{right->preRelease.empty()};
    const std::size_t shared = std::min(left->preRelease.size(), right->preRelease.size());
    for (std::size_t i = 0; i < shared; ++i)
        if (const int order = CompareIdentifiers(left->preRelease[i], right->preRelease[i]); order != 0)
            return order;
    // With all shared identifiers equal, the longer list is higher: 1.0.0-rc.1 comes after
    // 1.0.0-rc.
    return (left->preRelease.size() > right->preRelease.size()) -
           (left->preRelease.size() < right->preRelease.size());
}

std::string VersionAction::ReleaseApiUrl() {
    const std::optional<std::string> configured =
        Platform::Environment::Variable("KORVANE_CLI_RELEASE_API_URL");
    // A variable that is set but empty counts as not set.
    return configured && !configured->empty() ? *configured : std::string(Settings::ReleaseApiUrl);
}

std::optional<std::string> VersionAction::FetchLatestVersionAsync(const Platform::CancellationToken& token) {
    try {
        Http::PublicHttpClient client(ReleaseApiUrl(), "korvane-cli", token,
                                      Http::KorvaneHttpClient::DefaultRequestTimeout);
        const Json::Value release = Json::Parse(client.GetAsync("/repos/korvane/cli/releases/latest"));
        // The tag pointer refers into the parsed release, so the result is copied into a string of
        // its own before that object goes away.
        const Json::Value* tag = release.IsObject() ? release.Find("tag_name") : nullptr;
        if (!tag || !tag->IsString()) return std::nullopt;
        std::string_view version = tag->Text();
        while (!version.empty() && version.front() == 'v') version.remove_prefix(1);
        return std::string(version);
    } catch (const Platform::OperationCanceledException&) {
        // A cancellation that the token did not ask for is treated like any other failed lookup; a
        // requested one must go on upwards to end the command. This handler has to precede the
        // general one, which would swallow both.
        if (token.IsCancellationRequested()) throw;
        return std::nullopt;
    } catch (const std::exception&) {
        // The check is a courtesy: a failure leaves the version unknown.
        return std::nullopt;
    }
}

bool VersionAction::SetupArgs(const ParseResult& parseResult) {
    if (!ActionBase::SetupArgs(parseResult)) return false;
    Check = parseResult.GetFlag(Setup::CheckOption);
    return true;
}

int VersionAction::ExecuteAsync() {
    const std::string version = AboutAction::GetVersion();
    auto& out = Platform::Console::Out();
    if (!Check) {
        if (OutputType == OutputType::Table) {
            out.WriteLine(version);
            return 0;
        }
        return Output::OutputFormatter::WriteScalar(
            Json::Value::Object({{"version", Json::Value::String(version)}}), OutputType, NoColor);
    }
    const std::optional<std::string> latest = FetchLatestVersionAsync(CancellationToken);
    // Stays true when no latest version was obtained, so only a successful lookup can announce a
    // newer one.
    bool upToDate = true;
    if (latest) {
        const std::optional<int> order = CompareSemVer(version, *latest);
        // A local 1.4.0 against a latest 1.5.0 gives -1 and so false, while a local build ahead of
        // the release counts as up to date. Texts that do not parse count as up to date only when
        // they are identical.
        upToDate = order ? *order >= 0 : version == *latest;
    }
    const std::string latestText = latest.value_or("unknown");
    if (OutputType != OutputType::Table)
        return Output::OutputFormatter::WriteScalar(Json::Value::Object({
                                                        {"current", Json::Value::String(version)},
                                                        {"latest", Json::Value::String(latestText)},
                                                        {"upToDate", Json::Value::Bool(upToDate)},
                                                    }),
                                                    OutputType, NoColor);
    // The tag comes from outside: it must not act on the terminal.
    const std::string shownLatest = Platform::VisibleText(latestText);
    out.WriteLine("Current : " + version);
    out.WriteLine("Latest  : " + shownLatest);
    if (upToDate) {
        out.WriteLine("You are up to date.");
    } else {
        const std::string line = "A newer version is available: " + shownLatest;
        // The escape sequences colour the line yellow and then reset the terminal, so later output
        // keeps its normal colour.
        out.WriteLine(NoColor ? line : "\x1b[33m" + line + "\x1b[0m");
    }
    return 0;
}

}  // namespace Korvane::Cli::Actions
