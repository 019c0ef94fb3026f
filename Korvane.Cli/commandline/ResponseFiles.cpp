#include "Korvane.Cli/commandline/ResponseFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::CommandLine {

namespace Unicode = Platform::Unicode;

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
            inToken = true;
        } else if (!quoted && Unicode::IsWhiteSpace(c)) {
            if (inToken) tokens.push_back(std::exchange(current, {}));
            inToken = false;
        } else {
            current.append(line.substr(start, pos - start));
            inToken = true;
        }
    }
    if (inToken) tokens.push_back(std::move(current));
    return tokens;
}

namespace {

struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

class Expander {
  public:
    explicit Expander(std::vector<std::string>& errors) : errors_(errors) {}

    void Add(const std::string& arg) {
        if (arg.starts_with('@')) {
            Expand(arg.substr(1));
        } else {
            tokens_.push_back(arg);
        }
    }

    std::vector<std::string> Take() { return std::move(tokens_); }

  private:
    void Expand(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) {
                errors_.push_back("Response file not found '" + path + "'.");
            } else {
                ReadError(path, std::strerror(errno));
            }
            return;
        }
        const FileDescriptor closer{fd};

        // A file that names itself, directly or through others, would never end.
        char real[PATH_MAX];
        const std::string identity = ::realpath(path.c_str(), real) ? std::string(real) : path;
        if (std::find(open_.begin(), open_.end(), identity) != open_.end()) {
            ReadError(path, "the file includes itself");
            return;
        }

        std::string text;
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ReadError(path, std::strerror(errno));
                return;
            }
            if (n == 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }

        open_.push_back(identity);
        AddLines(text);
        open_.pop_back();
    }

    void AddLines(std::string_view text) {
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        while (!text.empty()) {
            const std::size_t end = text.find_first_of("\r\n");
            const std::string_view line = text.substr(0, end);
            if (end == std::string_view::npos) {
                text = {};
            } else {
                text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
            }
            const std::string_view trimmed = Unicode::Trim(line);
            if (trimmed.empty() || trimmed.starts_with('#')) continue;
            for (const std::string& token : SplitCommandLine(trimmed)) Add(token);
        }
    }

    void ReadError(const std::string& path, std::string_view failure) {
        errors_.push_back("Error reading response file '" + path + "': " + std::string(failure));
    }

    std::vector<std::string>& errors_;
    std::vector<std::string> tokens_;
    std::vector<std::string> open_;
};

}  // namespace

std::vector<std::string> ExpandResponseFiles(const std::vector<std::string>& args,
                                             std::vector<std::string>& errors) {
    Expander expander(errors);
    for (const std::string& arg : args) expander.Add(arg);
    return expander.Take();
}

}  // namespace Korvane::Cli::CommandLine
