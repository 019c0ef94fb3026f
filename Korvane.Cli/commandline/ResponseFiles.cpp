#include "Korvane.Cli/commandline/ResponseFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

#include "Korvane.Cli/platform/Files.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::CommandLine {

namespace Unicode = Platform::Unicode;

// Quotes may open and close inside a token, and only white space outside them ends it: a"b c"d ""
// gives the two tokens ab cd and an empty one. A quote left open takes the rest of the line into
// its token. There is no escape character, so a backslash is an ordinary character.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> tokens;
    std::string current;
    bool inToken = false;
    bool quoted = false;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = pos;
        const char32_t c = Unicode::DecodeUtf8(line, pos);
        if (c == U'"') {
            quoted = !quoted;
            // Set by the quote itself, so that "" counts as a token although nothing is ever
            // appended to it.
            inToken = true;
        } else if (!quoted && Unicode::IsWhiteSpace(c)) {
            if (inToken) tokens.push_back(std::exchange(current, {}));
            inToken = false;
        } else {
            // Copies the source bytes of the character instead of encoding it again, so the token
            // keeps exactly what the line held.
            current.append(line.substr(start, pos - start));
            inToken = true;
        }
    }
    if (inToken) tokens.push_back(std::move(current));
    return tokens;
}

namespace {

// The remaining lines of a response file being expanded, and the tokens left of its
// current line.
struct OpenFile {
    // A relative name is opened from the working folder, not from the folder of the file that
    // names it.
    std::string path;  // as named, for the messages
    // The resolved path, compared to detect a file that is still being expanded.
    std::string identity;
    std::string text;
    // A view into `text` that shrinks as lines are taken, so `text` must neither change nor move
    // while it is in use.
    std::string_view rest;
    std::vector<std::string> lineTokens;
    std::size_t nextToken = 0;
};

// The next line of `rest` that holds tokens (trimmed), or none at the end.
std::optional<std::string_view> NextLine(std::string_view& rest) {
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos) {
            rest = {};
        } else {
            // A CR LF pair counts as one line end, a lone CR or LF also as one: from "a\r\nb", end
            // is 1 and three characters go, leaving "b".
            rest.remove_prefix(end + (rest.substr(end, 2) == "\r\n" ? 2 : 1));
        }
        const std::string_view trimmed = Unicode::Trim(line);
        if (!trimmed.empty() && !trimmed.starts_with('#')) return trimmed;
    }
    return std::nullopt;
}

// Files that name others several times multiply the work with every level; past these bounds
// the expansion stops instead of running for hours.
constexpr std::size_t MaxFilesOpened = 10'000;
constexpr std::size_t MaxTokens = 1'000'000;
// 67,108,864 bytes, summed over all the files read; a file read twice counts twice.
constexpr std::size_t MaxBytesRead = 64u << 20;

// Expands without recursion and closes each file once read, so a long chain of nested
// files neither exhausts the stack nor holds a descriptor per level.
class Expander {
  public:
    explicit Expander(std::vector<std::string>& errors) : errors_(errors) {}

    // Depth is held in open_, not in the call stack. If a.rsp holds "x @b.rsp y", x is taken,
    // b.rsp is pushed and drained, and then a.rsp goes on with y.
    void Add(const std::string& arg) {
        if (!arg.starts_with('@') || exhausted_) {
            tokens_.push_back(arg);
            return;
        }
        Open(arg.substr(1));
        while (!open_.empty() && !exhausted_) {
            // Fetched anew on each pass, because Open may have pushed another file or the pop
            // below may have removed this one.
            OpenFile& file = open_.back();
            if (file.nextToken == file.lineTokens.size()) {
                const std::optional<std::string_view> line = NextLine(file.rest);
                if (!line) {
                    open_.pop_back();
                    continue;
                }
                file.lineTokens = SplitCommandLine(*line);
                file.nextToken = 0;
                continue;
            }
            // Moved out and stepped past before Open is called, so that the file resumes at the
            // following token once the nested one is done.
            std::string token = std::move(file.lineTokens[file.nextToken++]);
            if (token.starts_with('@')) {
                Open(token.substr(1));
            } else if (tokens_.size() == MaxTokens) {
                Exhausted(file.path,
                          "the response files give more than " + std::to_string(MaxTokens) + " tokens");
            } else {
                tokens_.push_back(std::move(token));
            }
        }
        // After a bound was hit, files may still be on the stack; their unread lines are dropped,
        // and the next argument starts with an empty stack.
        open_.clear();
    }

    std::vector<std::string> Take() { return std::move(tokens_); }

  private:
    void Open(const std::string& path) {
        if (filesOpened_++ == MaxFilesOpened) {
            Exhausted(path, "the response files name more than " + std::to_string(MaxFilesOpened) + " files");
            return;
        }
        std::string text;
        {
            Platform::Files::ReadableFile input;
            if (const int error = input.Open(path)) {
                if (error == ENOENT) {
                    errors_.push_back("Response file not found '" + path + "'.");
                } else {
                    ReadError(path, std::strerror(error));
                }
                return;
            }
            const int error = input.ReadToEnd(text, MaxBytesRead - bytesRead_);
            bytesRead_ += text.size();
            if (error == EFBIG) {
                Exhausted(path,
                          "the response files hold more than " + std::to_string(MaxBytesRead >> 20) + " MiB");
                return;
            }
            if (error != 0) {
                ReadError(path, std::strerror(error));
                return;
            }
        }

        // A file that names itself, directly or through others, would never end.
        std::string identity = Platform::Files::RealPath(path).value_or(path);
        if (std::any_of(open_.begin(), open_.end(),
                        [&](const OpenFile& file) { return file.identity == identity; })) {
            ReadError(path, "the file includes itself");
            return;
        }

        OpenFile& file = open_.emplace_back(OpenFile{path, std::move(identity), std::move(text), {}, {}, 0});
        file.rest = file.text;
        if (file.rest.starts_with(Unicode::Utf8ByteOrderMark))
            file.rest.remove_prefix(Unicode::Utf8ByteOrderMark.size());
    }

    void ReadError(const std::string& path, std::string_view failure) {
        errors_.push_back("Error reading response file '" + path + "': " + std::string(failure));
    }

    // Reported once; the arguments after it are taken as they stand.
    void Exhausted(const std::string& path, std::string_view reason) {
        ReadError(path, reason);
        exhausted_ = true;
    }

    std::vector<std::string>& errors_;
    std::vector<std::string> tokens_;
    std::deque<OpenFile> open_;
    std::size_t filesOpened_ = 0;
    std::size_t bytesRead_ = 0;
    bool exhausted_ = false;
};

}  // namespace

std::vector<std::string> ExpandResponseFiles(const std::vector<std::string>& args,
                                             std::vector<std::string>& errors) {
    Expander expander(errors);
    for (const std::string& arg : args) expander.Add(arg);
    return expander.Take();
}

}  // namespace Korvane::Cli::CommandLine
