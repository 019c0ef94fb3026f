#include "Korvane.Cli/http/KorvaneHttpClient.h"

#include <charconv>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "Korvane.Cli/http/CurlApi.h"
#include "Korvane.Cli/http/KorvaneApiException.h"
#include "Korvane.Cli/http/NetworkException.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/PrefaultAhead.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Http {

static_assert(CURL_ERROR_SIZE == 256, "the error buffer in the class must fit libcurl's messages");

namespace {

constexpr const char* JsonContentType = "Content-Type: application/json; charset=utf-8";
// A body announced this large has its room mapped in by a second thread while it arrives.
constexpr std::size_t PrefaultedBody = 8 * 1024 * 1024;

struct SlistDeleter {
    void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void Append(Slist& list, const char* line) {
    curl_slist* grown = Curl().slist_append(list.get(), line);
    if (!grown) throw std::bad_alloc();
    (void)list.release();
    list.reset(grown);
}

// The headers of every request: the key, none of libcurl's own defaults that the service is
// not to see, and the content type (a POST without content carries none, not libcurl's form type).
Slist RequestHeaders(const std::string& keyHeader, const char* contentType) {
    Slist headers;
    Append(headers, keyHeader.c_str());
    Append(headers, "Accept:");
    Append(headers, "Expect:");
    Append(headers, contentType);
    return headers;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { Curl().url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlStringDeleter {
    void operator()(char* text) const { Curl().free(text); }
};

bool IsHeaderBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimHeaderValue(std::string_view text) {
    while (!text.empty() && IsHeaderBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsHeaderBlank(text.back())) text.remove_suffix(1);
    return text;
}

// What libcurl hands over of one response: its headers and its decoded body, the body up to a
// limit (past it the transfer is stopped). The callbacks run inside libcurl, so nothing may be
// thrown through them: a failure is noted here and thrown once the transfer has ended.
struct ResponseSink {
    HttpHeaders& headers;
    std::string& body;
    std::size_t& bodyStart;
    std::size_t limit;
    bool paged;
    bool started = false;
    bool tooLarge = false;
    bool outOfMemory = false;
    std::optional<Platform::PrefaultAhead> prefault{};

    std::size_t Received() const { return body.size() - bodyStart; }
};

// The body's length as announced, when that is also the length of what arrives: not for a
// compressed body (libcurl hands it over decoded) nor a chunked one.
std::optional<std::size_t> AnnouncedLength(const HttpHeaders& headers) {
    if (FirstHeader(headers, "Content-Encoding") || FirstHeader(headers, "Transfer-Encoding"))
        return std::nullopt;
    const auto length = CountHeader(headers, "Content-Length");
    if (!length || *length > std::numeric_limits<std::size_t>::max()) return std::nullopt;
    return static_cast<std::size_t>(*length);
}

// Once the headers are in, before the body's first byte: a paged request's body is received
// behind the start of the object that wraps it, so that the wrapping never moves it. An
// announced length is room made once, so that the body is never moved nor its memory touched
// twice, with a byte to spare for closing the wrapping. The announcement is believed only up
// to the limit, and little more than address space is spent on a false one: the room of a
// large body is mapped in only a little ahead of the bytes that fill it.
void StartBody(ResponseSink& sink) {
    sink.started = true;
    if (sink.paged)
        if (const auto pagination = KorvaneHttpClient::BuildPaginationJson(sink.headers)) {
            sink.body = "{\"pagination\":" + *pagination + ",\"items\":";
            sink.bodyStart = sink.body.size();
        }
    const auto announced = AnnouncedLength(sink.headers);
    if (!announced) return;
    sink.body.reserve(sink.bodyStart + std::min(*announced, sink.limit) + 1);
    if (*announced >= PrefaultedBody) sink.prefault.emplace(sink.body.data(), sink.body.capacity());
}

size_t OnBody(char* data, size_t size, size_t count, void* target) noexcept {
    auto& sink = *static_cast<ResponseSink*>(target);
    const std::size_t length = size * count;
    try {
        if (!sink.started) StartBody(sink);
        if (length > sink.limit - sink.Received()) {
            sink.tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        // Without an announced length grown eightfold, never beyond the limit: room that no
        // byte fills costs only address space, so large steps spare copying the body and
        // touching its memory anew.
        if (sink.body.size() + length > sink.body.capacity()) {
            sink.prefault.reset();  // it maps in the room the body leaves
            sink.body.reserve(std::min(sink.bodyStart + sink.limit,
                                       std::max(sink.body.size() + length, 8 * sink.body.capacity())));
        }
        sink.body.append(data, length);
        if (sink.prefault) sink.prefault->Filled(sink.body.size());
    } catch (const std::bad_alloc&) {
        sink.outOfMemory = true;
        return 0;
    }
    return length;
}

size_t OnHeader(char* data, size_t size, size_t count, void* target) noexcept {
    const std::string_view line(data, size * count);
    auto& sink = *static_cast<ResponseSink*>(target);
    try {
        // Each status line starts the header block of a further response (after a 100 Continue
        // or a proxy's CONNECT answer); only the last block belongs to the response.
        if (line.starts_with("HTTP/")) {
            sink.headers.clear();
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            sink.headers.emplace_back(std::string(line.substr(0, colon)),
                                      std::string(TrimHeaderValue(line.substr(colon + 1))));
        }
    } catch (const std::bad_alloc&) {
        sink.outOfMemory = true;
        return 0;
    }
    return line.size();
}

// The charset parameter of a content type ("text/plain; charset=\"ISO-8859-1\""), or "".
std::string_view CharsetOf(std::string_view contentType) {
    for (std::size_t start = contentType.find(';'); start != std::string_view::npos;) {
        const std::size_t end = contentType.find(';', start + 1);
        const std::string_view parameter = contentType.substr(start + 1, end - start - 1);
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            Platform::Unicode::EqualsIgnoreCase(TrimHeaderValue(parameter.substr(0, equals)), "charset")) {
            std::string_view value = TrimHeaderValue(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        start = end;
    }
    return {};
}

bool IsLatin1(std::string_view charset) {
    for (const std::string_view name : {"iso-8859-1", "iso_8859-1", "iso8859-1", "latin1"})
        if (Platform::Unicode::EqualsIgnoreCase(charset, name)) return true;
    return false;
}

// A long body's UTF-8 is checked in pieces at once; the check is so quick that a piece smaller
// than this would cost more in its thread than it saves.
constexpr Platform::PiecePlan BodyCheckPlan{std::size_t{4} << 20};

bool IsSuccess(int status) {
    return status >= 200 && status <= 299;
}

}  // namespace

std::string DecodeBody(std::string bytes, std::size_t start, std::string_view contentType) {
    const std::string_view body = std::string_view(bytes).substr(start);
    const bool latin1 = IsLatin1(CharsetOf(contentType));
    const bool marked = !latin1 && body.starts_with(Platform::Unicode::Utf8ByteOrderMark);
    if (!latin1 && Platform::Unicode::IsValidUtf8(body, BodyCheckPlan)) {
        if (marked) bytes.erase(start, Platform::Unicode::Utf8ByteOrderMark.size());
        return bytes;
    }
    std::string text;
    text.reserve(bytes.size());
    text.append(bytes, 0, start);
    if (latin1) {
        for (const unsigned char byte : body) Platform::Unicode::AppendUtf8(text, byte);
        return text;
    }
    for (std::size_t pos = marked ? Platform::Unicode::Utf8ByteOrderMark.size() : 0; pos < body.size();)
        Platform::Unicode::AppendUtf8(text, Platform::Unicode::DecodeUtf8(body, pos));
    return text;
}

std::string WithoutUserInfo(std::string_view url) {
    // A password may hold '/', '?' or '#' as typed: only the last '@' surely ends the user
    // information, even if that hides an '@' of the path as well.
    const std::size_t at = url.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    const std::size_t slashes = url.substr(0, at).find("//");
    const std::size_t start = slashes == std::string_view::npos ? 0 : slashes + 2;
    return std::string(url.substr(0, start)) + "***" + std::string(url.substr(at));
}

std::optional<std::string_view> FirstHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [headerName, value] : headers)
        if (Platform::Unicode::EqualsIgnoreCase(headerName, name)) return value;
    return std::nullopt;
}

std::optional<std::uint64_t> CountHeader(const HttpHeaders& headers, std::string_view name) {
    const auto text = FirstHeader(headers, name);
    if (!text) return std::nullopt;
    std::uint64_t count = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, count);
    if (error != std::errc() || stop != end) return std::nullopt;
    return count;
}

KorvaneHttpClient::KorvaneHttpClient(std::string_view baseUrl, std::string_view apiKey,
                                     Platform::CancellationToken token)
    : token_(std::move(token)) {
    if (apiKey.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw std::invalid_argument(
            "The API key is not a valid header value: it holds a line break or a NUL character.");
    // An empty value needs curl's "name;" form; "name:" alone would drop the header.
    const std::string keyHeader =
        apiKey.empty() ? std::string("X-API-KEY;") : "X-API-KEY: " + std::string(apiKey);

    const CurlApi& api = Curl();
    std::string base(baseUrl);
    while (!base.empty() && base.back() == '/') base.pop_back();
    base += '/';
    Url url(api.url());
    if (!url) throw std::bad_alloc();
    char* scheme = nullptr;
    if (api.url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        api.url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        throw std::invalid_argument("Invalid URI: the endpoint '" + WithoutUserInfo(baseUrl) +
                                    "' is not an absolute URL.");
    const std::string schemeText = std::unique_ptr<char, CurlStringDeleter>(scheme).get();
    if (schemeText != "http" && schemeText != "https")
        throw std::invalid_argument("Invalid URI: the endpoint '" + WithoutUserInfo(baseUrl) +
                                    "' is not an http or https URL.");

    curl_ = api.easy_init();
    if (!curl_) throw std::runtime_error("The HTTPS library could not create a connection handle.");
    baseUrl_ = url.release();
    try {
        ApplyTransferDefaults(curl_);
        SetOption(curl_, CURLOPT_ERRORBUFFER, errorBuffer_.data());
        SetOption(curl_, CURLOPT_WRITEFUNCTION, &OnBody);
        SetOption(curl_, CURLOPT_HEADERFUNCTION, &OnHeader);
        AbortWhenCancelled(curl_, token_);
        // Built once: every request of the run sends the same.
        headers_ = RequestHeaders(keyHeader, "Content-Type:").release();
        jsonHeaders_ = RequestHeaders(keyHeader, JsonContentType).release();
    } catch (...) {
        Dispose();
        throw;
    }
}

KorvaneHttpClient::~KorvaneHttpClient() {
    Dispose();
}

void KorvaneHttpClient::Dispose() {
    // The handle first: it points at the header lists.
    if (curl_) Curl().easy_cleanup(curl_);
    if (baseUrl_) Curl().url_cleanup(baseUrl_);
    for (curl_slist* list : {headers_, jsonHeaders_})
        if (list) Curl().slist_free_all(list);
    curl_ = nullptr;
    baseUrl_ = nullptr;
    headers_ = nullptr;
    jsonHeaders_ = nullptr;
}

std::string KorvaneHttpClient::GetAsync(std::string_view path) {
    return ReadResponseAsync(Send("GET", path, nullptr));
}

std::string KorvaneHttpClient::PostAsync(std::string_view path, const std::optional<Json::Value>& body) {
    if (!body) return ReadResponseAsync(Send("POST", path, nullptr));
    const std::string content = Json::ToIndented(*body);
    return ReadResponseAsync(Send("POST", path, &content));
}

std::string KorvaneHttpClient::PutAsync(std::string_view path, const Json::Value& body) {
    const std::string content = Json::ToIndented(body);
    return ReadResponseAsync(Send("PUT", path, &content));
}

std::string KorvaneHttpClient::DeleteAsync(std::string_view path) {
    return ReadResponseAsync(Send("DELETE", path, nullptr));
}

std::optional<std::string> KorvaneHttpClient::TryResolveUrl(std::string_view path) const {
    const CurlApi& api = Curl();
    const Url url(api.url_dup(baseUrl_));
    if (!url) throw std::bad_alloc();
    char* resolved = nullptr;
    if (api.url_set(url.get(), CURLUPART_URL, std::string(path).c_str(), 0) != CURLUE_OK ||
        api.url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK)
        return std::nullopt;
    return std::string(std::unique_ptr<char, CurlStringDeleter>(resolved).get());
}

KorvaneHttpClient::Response KorvaneHttpClient::Send(const char* method, std::string_view path,
                                                    const std::string* content, const std::string* url,
                                                    bool paged) {
    if (!curl_) throw std::logic_error("The HTTP client has been disposed.");
    LogRequest(method, path);
    if (token_.IsCancellationRequested())
        throw Platform::OperationCanceledException("The operation was canceled.");

    const std::string methodName = method;
    const bool post = methodName == "POST" || methodName == "PUT";

    Response response;
    if (url) {
        SetOption(curl_, CURLOPT_URL, url->c_str());
    } else {
        const auto resolved = TryResolveUrl(path);
        if (!resolved)
            throw std::invalid_argument("Invalid URI: the request path '" + std::string(path) +
                                        "' is malformed.");
        SetOption(curl_, CURLOPT_URL, resolved->c_str());
    }
    if (post) {
        SetOption(curl_, CURLOPT_POST, 1L);
        SetOption(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content ? content->size() : 0));
        SetOption(curl_, CURLOPT_POSTFIELDS, content ? content->c_str() : "");
    } else {
        SetOption(curl_, CURLOPT_HTTPGET, 1L);
    }
    SetOption(curl_, CURLOPT_CUSTOMREQUEST, methodName == "PUT" || methodName == "DELETE" ? method : nullptr);
    SetOption(curl_, CURLOPT_HTTPHEADER, content ? jsonHeaders_ : headers_);
    SetOption(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(requestTimeout_.count()));
    ResponseSink sink{response.headers, response.body, response.bodyStart, maxResponseBytes_, paged};
    SetOption(curl_, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    SetOption(curl_, CURLOPT_HEADERDATA, static_cast<void*>(&sink));
    errorBuffer_[0] = '\0';

    const CURLcode code = Curl().easy_perform(curl_);
    if (sink.outOfMemory) throw std::bad_alloc();
    switch (code) {
        case CURLE_OK:
            break;
        case CURLE_ABORTED_BY_CALLBACK:
            throw Platform::OperationCanceledException("The operation was canceled.");
        case CURLE_OPERATION_TIMEDOUT:
            throw Platform::OperationCanceledException(
                "The request was canceled: no complete response within " +
                std::to_string(requestTimeout_.count()) + " ms.");
        default:
            if (sink.tooLarge) ThrowTooLarge();
            throw NetworkException(FailureText(code));
    }
    if (!sink.started) StartBody(sink);  // an empty body
    long status = 0;
    Curl().easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    return response;
}

// libcurl's text for the code, with the detail of its error buffer.
std::string KorvaneHttpClient::FailureText(int code) const {
    const std::string summary = Curl().easy_strerror(static_cast<CURLcode>(code));
    std::string_view detail(errorBuffer_.data());
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.remove_suffix(1);
    if (detail.empty()) return summary;
    if (detail.find(summary) != std::string_view::npos) return std::string(detail);
    return summary + ": " + std::string(detail);
}

void KorvaneHttpClient::ThrowTooLarge() const {
    throw NetworkException("The response was too large: more than " + std::to_string(maxResponseBytes_) +
                           " bytes.");
}

std::string KorvaneHttpClient::ReadResponseAsync(Response response) {
    std::string text = DecodeBody(std::move(response.body), response.bodyStart,
                                  FirstHeader(response.headers, "Content-Type").value_or(""));
    const std::string_view body = std::string_view(text).substr(response.bodyStart);
    LogResponse(response.status, body);
    if (!IsSuccess(response.status)) throw KorvaneApiException(response.status, std::string(body));
    return text;
}

void KorvaneHttpClient::LogLine(std::string_view colour, std::string_view text) {
    std::string line;
    if (!noColor_) line.append("\x1b[").append(colour).append("m");
    line.append(Platform::Console::ErrorText(text));
    if (!noColor_) line.append("\x1b[0m");
    line.append(Platform::NewLine);
    auto& err = Platform::Console::Err();
    err.Write(line);
    // Shown at once: a slow or interrupted request still leaves its request line.
    err.Flush();
}

void KorvaneHttpClient::LogRequest(std::string_view method, std::string_view path) {
    if (!verbose_) return;
    LogLine("36", "> " + std::string(method) + " " + std::string(path));
}

void KorvaneHttpClient::LogResponse(int status, std::string_view body) {
    if (!verbose_) return;
    LogLine(IsSuccess(status) ? "32" : "31", "< " + std::to_string(status));
    if (Platform::Unicode::Trim(body).empty()) return;
    auto& err = Platform::Console::Err();
    err.Write(Platform::Console::ErrorText(body));
    err.Write(Platform::NewLine);
    err.Flush();
}

}  // namespace Korvane::Cli::Http
