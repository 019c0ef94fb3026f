#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/platform/CancellationToken.h"

struct Curl_URL;
struct curl_slist;

namespace Korvane::Cli::Http {

// Query pairs in order; a pair without a value is left out of the query.
using QueryPairs = std::vector<std::pair<std::string, std::optional<std::string>>>;
// Response headers in the order received, names as sent.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The body as text in the character set its content type names: ISO-8859-1, or UTF-8 (also
// when it names none) without a leading byte-order mark, where bytes that are not UTF-8
// become U+FFFD. Valid UTF-8, the usual case, is kept as received rather than copied. The
// bytes before `start` are text already (what wraps a paged body) and are kept as they are.
std::string DecodeBody(std::string bytes, std::size_t start, std::string_view contentType);

// An endpoint as a message or a listing may show it: its user information (a user name, a
// password) becomes "***".
std::string WithoutUserInfo(std::string_view url);

// The value of the first header of that name (compared without regard to case), or none.
std::optional<std::string_view> FirstHeader(const HttpHeaders& headers, std::string_view name);
// The first header of that name when its whole value is a count in decimal digits, or none.
std::optional<std::uint64_t> CountHeader(const HttpHeaders& headers, std::string_view name);

// The items of a list's pages joined into one JSON array, and where each item stands in it.
// The items come in as the reader checked them on their pages, so the whole needs no second check.
class JoinedList {
  public:
    JoinedList() : text_("[") {}
    // Adds the text of one checked item.
    void Append(std::string_view item);
    // Room for the array to grow to `bytes` without being moved (only a hint).
    void Reserve(std::size_t bytes);
    // Closes the array; nothing is appended afterwards.
    void Close() { text_ += ']'; }

    std::size_t Size() const { return bounds_.size(); }
    std::size_t TextSize() const { return text_.size(); }
    const std::string& Text() const { return text_; }
    // Each item's text as written, within Text().
    std::vector<std::string_view> Items() const;

  private:
    std::string text_;
    std::vector<std::pair<std::size_t, std::size_t>> bounds_;  // each item's offset and length
};

// The one way to the service: authenticated requests over one reused connection, the paging
// protocol, and the verbose log on standard error. Every call blocks until the whole response
// has arrived. Failures: KorvaneApiException for a status outside 200 to 299,
// NetworkException when no usable response arrived, Platform::OperationCanceledException
// when the time limit ran out or the run's token was cancelled.
class KorvaneHttpClient {
  public:
    static constexpr std::chrono::milliseconds DefaultRequestTimeout{100'000};

    // Throws std::invalid_argument for a base URL that is not an absolute http or https URL
    // and for a key that cannot be a header value; std::runtime_error when libcurl is missing.
    KorvaneHttpClient(std::string_view baseUrl, std::string_view apiKey, Platform::CancellationToken token);
    ~KorvaneHttpClient();
    KorvaneHttpClient(const KorvaneHttpClient&) = delete;
    KorvaneHttpClient& operator=(const KorvaneHttpClient&) = delete;

    bool Verbose() const { return verbose_; }
    void SetVerbose(bool verbose) { verbose_ = verbose; }
    bool NoColor() const { return noColor_; }
    void SetNoColor(bool noColor) { noColor_ = noColor; }
    // From the start of the send until the whole body has arrived.
    void SetRequestTimeout(std::chrono::milliseconds timeout) { requestTimeout_ = timeout; }
    // The most a decoded body may hold, and all pages of GetAllPagesAsync together.
    void SetMaxResponseSize(std::size_t bytes) { maxResponseBytes_ = bytes; }

    // `path` is a reference relative to the base address ("/v1/Customers?PageSize=5").
    std::string GetAsync(std::string_view path);
    // Without a body the POST carries no content and no content type.
    std::string PostAsync(std::string_view path, const std::optional<Json::Value>& body = std::nullopt);
    std::string PutAsync(std::string_view path, const Json::Value& body);
    std::string DeleteAsync(std::string_view path);

    // One page: the body as received, or {"pagination":{...},"items":<body>} when the response
    // carries "x-record-count".
    std::string GetPagedAsync(std::string_view path);
    // Page after page, from `firstPage` on, as one JSON array of the items, up to `limit`
    // items when given.
    JoinedList GetAllPagesAsync(std::string_view path, std::optional<int> limit, int firstPage = 1);

    // "" or "?" + key=value pairs joined by "&", both percent-encoded (RFC 3986, upper-case hex).
    static std::string BuildQuery(const QueryPairs& pairs);
    // The text as an RFC 3986 data string: unreserved characters kept, every other byte as "%XX".
    static std::string EscapeDataString(std::string_view text);
    // The pagination object of a response's paging headers, or none without "x-record-count".
    static std::optional<std::string> BuildPaginationJson(const HttpHeaders& headers);

    // Releases the connection; the client is not used afterwards.
    void Dispose();

  private:
    struct Response {
        int status = 0;
        HttpHeaders headers;
        std::string body;
        std::size_t bodyStart = 0;  // after what wraps a paged body
    };

    // `url` is `path` resolved already; without it `path` is resolved here. A `paged` request's
    // body is received behind the start of {"pagination":{...},"items": when the response
    // carries paging.
    Response Send(const char* method, std::string_view path, const std::string* content,
                  const std::string* url = nullptr, bool paged = false);
    // The text of the body (with what wraps it); takes the body over, so that a large one is
    // never held twice.
    std::string ReadResponseAsync(Response response);
    std::string FailureText(int code) const;
    [[noreturn]] void ThrowTooLarge() const;
    // `path` against the base address, or none when it is malformed.
    std::optional<std::string> TryResolveUrl(std::string_view path) const;
    void LogRequest(std::string_view method, std::string_view path);
    void LogResponse(int status, std::string_view body);
    void LogLine(std::string_view colour, std::string_view text);

    Platform::CancellationToken token_;
    void* curl_ = nullptr;               // the easy handle, reused so that requests share a connection
    Curl_URL* baseUrl_ = nullptr;        // the parsed base address
    curl_slist* headers_ = nullptr;      // of a request without content
    curl_slist* jsonHeaders_ = nullptr;  // of a request with JSON content
    std::array<char, 256> errorBuffer_{};
    bool verbose_ = false;
    bool noColor_ = false;
    std::chrono::milliseconds requestTimeout_ = DefaultRequestTimeout;
    std::size_t maxResponseBytes_ = Settings::MaxResponseBytes;
};

}  // namespace Korvane::Cli::Http
