/*
 * Builds the help text of one command as a single string, without printing it. HelpText gathers
 * the command's texts, options, arguments and sub-commands into rows and passes them to
 * HelpWriter, which appends each section to one buffer and leaves out empty ones. Sections appear
 * in the order of the calls, and the result is moved out at the end. Widths are counted in UTF-16
 * units throughout, so the wrapping and the column padding agree. Wrapped lines are views, so the
 * text behind them must live until it has been appended.
 */
#include <algorithm>

#include "Korvane.Cli/commandline/CommandLine.h"
#include "Korvane.Cli/commandline/Symbols.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::CommandLine {

namespace {

namespace Unicode = Platform::Unicode;
using Platform::NewLine;

constexpr std::string_view Indent = "  ";
constexpr int IndentWidth = 2;

std::size_t Width(std::string_view text) {
    // Help is mostly ASCII: a unit for each byte, without decoding.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Both branches count UTF-16 units: an ASCII byte is exactly one, so the shortcut gives the
    // same number as decoding.
    return ascii ? text.size() : Unicode::Utf16Length(text);
}

// Splits the text at its line feeds, then breaks each line that is wider than `width` at its
// last blank that fits (or, for a word wider than the line, inside the word).
// The lines, views of `text`, replace what `lines` held (one list serves every row).
void Wrap(std::string_view text, std::optional<std::size_t> width, std::vector<std::string_view>& lines) {
    lines.clear();
    // An empty text yields no lines at all, whereas an empty line inside a text is kept as an
    // empty view.
    if (text.empty()) return;
    for (;;) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        bool broken = false;
        // With width 8, "alpha beta gamma" first fits "alpha be" and breaks at the blank in
        // position 5, giving "alpha". The rest, "beta gamma", is still too wide and gives "beta",
        // then "gamma". Without a width the loop never runs and only line feeds split the text.
        while (width && Width(line) > *width) {
            std::string_view fits = Unicode::Utf16Prefix(line, *width);
            // A character of two units does not fit a width of 1. It is taken whole anyway,
            // because an empty piece would leave the line as it was and the loop would not end.
            if (fits.empty()) {
                std::size_t one = 0;
                Unicode::DecodeUtf8(line, one);
                fits = line.substr(0, one);
            }
            // A blank right after the part that fits breaks there too.
            std::size_t blank =
                line.size() > fits.size() && line[fits.size()] == ' ' ? fits.size() : fits.rfind(' ');
            std::string_view head = line.substr(0, blank == std::string_view::npos ? 0 : blank);
            while (head.ends_with(' ')) head.remove_suffix(1);
            // Nothing but blanks stands before the break, or there is no blank: the piece is cut
            // at the full width, which also guarantees progress.
            if (head.empty()) {
                head = fits;
                blank = fits.size();
            }
            lines.push_back(head);
            broken = true;
            line.remove_prefix(blank);
            while (line.starts_with(' ')) line.remove_prefix(1);
        }
        // When a break has used up the line and just trailing blanks were left, no extra empty
        // line is added; a line that was empty from the start is kept.
        if (!broken || !line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// The description is a view: of the tree's texts, or of a text the caller keeps.
struct Row {
    // Owned by the row, because the names are put together from several pieces.
    std::string first;
    std::string_view second;
};

// Collects the sections in out_. The two line lists are scratch space that every Wrap call
// overwrites, so their views are appended before the next call.
class HelpWriter {
  public:
    explicit HelpWriter(std::optional<int> width) : width_(width) {}

    void Text(std::string_view heading, std::string_view text) {
        if (text.empty()) return;
        Heading(heading);
        Wrap(text, Available(IndentWidth), first_);
        for (const std::string_view line : first_) {
            // Blank lines get no indent, so they carry no trailing blanks.
            if (!line.empty()) out_ += Indent;
            Line(line);
        }
        out_ += NewLine;
    }

    // Two columns: the names, then the descriptions aligned after them.
    void Columns(std::string_view heading, const std::vector<Row>& rows) {
        if (rows.empty()) return;
        Heading(heading);
        std::size_t firstWidth = 0, secondWidth = 0;
        for (const Row& row : rows) {
            // Both columns are measured over every row first, since the padding and the decision
            // to wrap depend on the widest entry.
            firstWidth = std::max(firstWidth, Width(row.first));
            secondWidth = std::max(secondWidth, Width(row.second));
        }
        // Left unset when there is no width or the table fits, and Wrap then splits at line feeds
        // alone.
        std::optional<std::size_t> wrapFirst, wrapSecond;
        if (width_) {
            const auto total = static_cast<std::size_t>(std::max(*width_, 1));
            // At width 80, names of 30 and descriptions of 60 need 94 with the two indents, so
            // wrapping starts. The names stay below their limit of 38 and keep 30, which leaves 80
            // - 30 - 4 = 46 for the descriptions.
            if (firstWidth + secondWidth + 2 * IndentWidth > total) {
                // The names take at most half the line; longer ones wrap.
                const std::size_t firstMax =
                    std::max<std::size_t>(1, total / 2 > IndentWidth ? total / 2 - 2 : 1);
                if (firstWidth > firstMax) {
                    // The column shrinks to the widest piece that wrapping really produces, which
                    // can be less than the limit, and the descriptions gain the difference.
                    firstWidth = 0;
                    for (const Row& row : rows) {
                        Wrap(row.first, firstMax, first_);
                        for (const std::string_view part : first_)
                            firstWidth = std::max(firstWidth, Width(part));
                    }
                }
                wrapFirst = firstWidth;
                // The comparison comes before the subtraction because the sizes are unsigned; a
                // very narrow terminal gets a column of 1 instead of a huge number.
                wrapSecond = total > firstWidth + 2 * IndentWidth ? total - firstWidth - 2 * IndentWidth : 1;
            }
        }
        for (const Row& row : rows) {
            Wrap(row.first, wrapFirst, first_);
            Wrap(row.second, wrapSecond, second_);
            // Runs to the longer of the two lists; the shorter side is blank on the remaining
            // lines.
            for (std::size_t k = 0; k < std::max(first_.size(), second_.size()); ++k) {
                const std::string_view name = k < first_.size() ? first_[k] : "";
                out_ += Indent;
                out_ += name;
                if (k < second_.size() && !second_[k].empty()) {
                    // Padding is written just when a description follows, so a line with a name
                    // alone ends right after it. The min keeps the unsigned subtraction from
                    // wrapping round.
                    out_.append(firstWidth - std::min(Width(name), firstWidth), ' ');
                    out_ += Indent;
                    out_ += second_[k];
                }
                out_ += NewLine;
            }
        }
        out_ += NewLine;
    }

    // Moves the buffer out, so it is the last call on a writer.
    std::string Take() { return std::move(out_); }

  private:
    std::optional<std::size_t> Available(int used) const {
        if (!width_) return std::nullopt;
        // Clamped while still signed: a width smaller than the indent becomes 1 and not a huge
        // unsigned value.
        return static_cast<std::size_t>(std::max(1, *width_ - used));
    }
    void Heading(std::string_view heading) { Line(heading); }
    void Line(std::string_view line) {
        out_ += line;
        out_ += NewLine;
    }

    std::optional<int> width_;
    std::string out_;
    // The wrapped lines of the row at hand.
    std::vector<std::string_view> first_, second_;
};

// "get <id>": the name and the command's arguments.
std::string NameWithArguments(const Command& command) {
    std::string text(command.Name());
    for (const Argument* argument : command.Arguments()) {
        text += ' ';
        text += ArgumentUsage(*argument);
    }
    return text;
}

std::string Usage(const Command& command, bool hasOptions) {
    std::vector<const Command*> path;
    // Walks from the command up to the root and inserts at the front, so the path reads from the
    // program's name downwards. Each ancestor shows its own arguments too.
    for (const Command* c = &command; c; c = c->Parent()) path.insert(path.begin(), c);
    std::string usage;
    for (const Command* c : path) {
        if (!usage.empty()) usage += ' ';
        usage += NameWithArguments(*c);
    }
    if (!command.Subcommands().empty()) usage += " [command]";
    if (hasOptions) usage += " [options]";
    return usage;
}

std::string OptionLabel(const Option& option) {
    std::string label;
    for (const std::string_view alias : DisplayAliases(option)) {
        if (!label.empty()) label.append(", ");
        label.append(alias);
    }
    // Flags take no value and a Boolean may stand alone, so neither shows a placeholder. For other
    // kinds an option named "--limit" ends in " <limit>".
    if (option.Kind() != ValueKind::Flag && option.Kind() != ValueKind::Boolean) {
        std::string_view bare = option.Name();
        while (bare.starts_with('-')) bare.remove_prefix(1);
        label.append(" <").append(bare).append(">");
    }
    return label;
}

std::string ArgumentDescription(const Argument& argument) {
    std::string text(argument.Description());
    // A description "Count" with the default 5 becomes "Count [default: 5]"; with no description
    // the leading blank is dropped.
    if (const auto fallback = argument.DefaultValue())
        text.append(text.empty() ? "[default: " : " [default: ").append(*fallback).append("]");
    return text;
}

}  // namespace

std::string HelpText(const Command& command, std::optional<int> width) {
    HelpWriter help(width);
    help.Text("Description:", command.Description());
    const std::vector<const Option*> validOptions = ValidOptions(command);
    // The usage string is a temporary that lasts until this call returns, which is enough because
    // Text copies the wrapped lines into the buffer.
    help.Text("Usage:", Usage(command, !validOptions.empty()));

    // Kept for the rows that show them; sized at once, so that no text moves.
    std::vector<std::string> argumentTexts(command.Arguments().size());
    std::vector<Row> arguments;
    for (std::size_t i = 0; i < command.Arguments().size(); ++i) {
        const Argument& argument = *command.Arguments()[i];
        argumentTexts[i] = ArgumentDescription(argument);
        arguments.push_back({std::string("<").append(argument.Name()).append(">"), argumentTexts[i]});
    }
    help.Columns("Arguments:", arguments);

    std::vector<Row> options;
    options.reserve(validOptions.size());
    for (const Option* option : validOptions)
        options.push_back({OptionLabel(*option), option->Description()});
    help.Columns("Options:", options);

    std::vector<Row> commands;
    commands.reserve(command.Subcommands().size());
    for (const Command* sub : command.Subcommands())
        commands.push_back({NameWithArguments(*sub), sub->Description()});
    help.Columns("Commands:", commands);
    return help.Take();
}

}  // namespace Korvane::Cli::CommandLine
