#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "FakeService.h"
#include "Korvane.Cli/http/KorvaneApiException.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/http/NetworkException.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/platform/Console.h"

using namespace Korvane::Tests;
using namespace Korvane::Cli;
using Http::KorvaneHttpClient;
using Platform::CancellationSource;
using Platform::OperationCanceledException;

namespace {

constexpr const char* Key = "key-5e3c9a71f0";

// Standard error (fd 2, where the client's log goes) redirected to a file while alive.
class CapturedStderr {
  public:
    CapturedStderr() : file_(std::tmpfile()), saved_(dup(2)) {
        Platform::Console::Err().Flush();
        dup2(fileno(file_), 2);
    }
    ~CapturedStderr() {
        Platform::Console::Err().Flush();
        dup2(saved_, 2);
        close(saved_);
        std::fclose(file_);
    }
    std::string Text() const {
        Platform::Console::Err().Flush();
        std::string text;
        char buffer[4096];
        for (ssize_t n;
             (n = pread(fileno(file_), buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

  private:
    std::FILE* file_;
    int saved_;
};

// Sets (or, with none, removes) an environment variable for the test's lifetime.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Apply(value);
    }
    ~ScopedEnv() { Apply(old_); }

  private:
    void Apply(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

// `count` items {"id":first}, {"id":first+1}, ... as a JSON array.
std::string Items(int first, int count) {
    std::string page = "[";
    for (int i = 0; i < count; ++i) page += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(first + i) + "}";
    return page + "]";
}

class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }

    KorvaneHttpClient& Client(const std::string& endpoint = {}) {
        client_ = std::make_unique<KorvaneHttpClient>(endpoint.empty() ? service_.BaseUrl() : endpoint, Key,
                                                      cancel_.Token());
        return *client_;
    }

    // The one recorded request.
    RecordedRequest Only() const {
        const auto requests = service_.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RecordedRequest{} : requests.front();
    }

    FakeService service_;
    CancellationSource cancel_;
    std::unique_ptr<KorvaneHttpClient> client_;
};

TEST_F(HttpClientTest, RequestShapes) {
    Json::Value body = Json::Value::Object();
    body.Set("name", Json::Value::String("Caf\xC3\xA9 <b>"));
    body.Set("count", Json::Value::Number(std::int64_t{3}));
    body.Set("tags", Json::Value::Array());
    const std::string indented =
        "{\n  \"name\": \"Caf\\u00E9 \\u003Cb\\u003E\",\n  \"count\": 3,\n  \"tags\": []\n}";
    struct Case {
        const char* method;
        std::function<std::string(KorvaneHttpClient&)> call;
        std::string body;
    } cases[] = {
        {"GET", [](auto& c) { return c.GetAsync("/v1/Customers/1"); }, ""},
        {"POST", [](auto& c) { return c.PostAsync("/v1/Customers/1"); }, ""},
        {"POST", [&](auto& c) { return c.PostAsync("/v1/Customers/1", body); }, indented},
        {"PUT", [&](auto& c) { return c.PutAsync("/v1/Customers/1", body); }, indented},
        {"DELETE", [](auto& c) { return c.DeleteAsync("/v1/Customers/1"); }, ""},
    };
    service_.OnAny(FakeResponse::Json(R"({"ok":true})"));
    auto& client = Client();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.method) + (c.body.empty() ? " without body" : " with body"));
        EXPECT_EQ(c.call(client), R"({"ok":true})");
        const RecordedRequest request = service_.Requests().at(i);
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, "/v1/Customers/1");
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.Header("X-API-KEY"), Key);
        EXPECT_EQ(request.Header("Accept-Encoding"), "gzip, deflate, br, zstd");
        EXPECT_EQ(request.Header("User-Agent"), std::nullopt);
        EXPECT_EQ(request.Header("Accept"), std::nullopt);
        EXPECT_EQ(request.Header("Expect"), std::nullopt);
        EXPECT_EQ(
            request.Header("Content-Type"),
            c.body.empty() ? std::nullopt : std::optional<std::string>("application/json; charset=utf-8"));
    }
    // One handle for the run: the requests share one connection.
    EXPECT_EQ(service_.Connections(), 1);
}

TEST_F(HttpClientTest, PathsResolveAgainstTheBaseAddress) {
    struct Case {
        std::string endpointSuffix;
        std::string path;
        std::string target;
    } cases[] = {
        {"", "/Hello", "/Hello"},
        {"/", "/Hello", "/Hello"},
        {"///", "/v1/Customers", "/v1/Customers"},
        // A path that begins with "/" replaces the endpoint's own path.
        {"/api", "/v1/Customers", "/v1/Customers"},
        {"/api/", "/v1/Customers", "/v1/Customers"},
        {"", "/v1/Customers?query=a%20b%26c&PageSize=5", "/v1/Customers?query=a%20b%26c&PageSize=5"},
        {"", "/v1/Webhooks?url=https%3A%2F%2Fx.example%2Fh", "/v1/Webhooks?url=https%3A%2F%2Fx.example%2Fh"},
    };
    service_.OnAny(FakeResponse::Json("{}"));
    for (const auto& c : cases) {
        Client(service_.BaseUrl() + c.endpointSuffix).GetAsync(c.path);
        EXPECT_EQ(service_.Requests().back().target, c.target) << c.endpointSuffix << " + " << c.path;
    }
}

TEST_F(HttpClientTest, MalformedEndpointOrKeyFailsConstruction) {
    for (const std::string endpoint :
         {"", "not a url", "api.example.com", "ftp://example.com", "http://", "mailto:x"})
        EXPECT_THROW(KorvaneHttpClient(endpoint, Key, {}), std::invalid_argument) << endpoint;
    // The user information of an endpoint is a secret the message must not repeat.
    for (const auto& [endpoint, shown] :
         {std::pair{"http://user:SECRET@[::1", "'http://***@[::1'"},
          std::pair{"ftp://user:SECRET@host/a@b", "'ftp://***@b'"}, std::pair{"user:SECRET@x y", "'***@x y'"},
          std::pair{"https://user:SE/CRET@host", "'https://***@host'"},
          std::pair{"https://user:SE?CRET@host", "'https://***@host'"},
          std::pair{"https://user:SE#CRET@host", "'https://***@host'"},
          std::pair{"user:SECRET@host//x y", "'***@host//x y'"}}) {
        try {
            KorvaneHttpClient client(endpoint, Key, {});
            ADD_FAILURE() << "accepted " << endpoint;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()).find("SECRET"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(shown), std::string::npos) << error.what();
        }
    }
    for (const std::string& key :
         {std::string("abc\ndef"), std::string("abc\r\n"), std::string("abc\0def", 7)}) {
        try {
            KorvaneHttpClient client(service_.BaseUrl(), key, {});
            ADD_FAILURE() << "accepted a key that cannot be a header value";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()).find("abc"), std::string::npos) << error.what();
        }
    }
}

TEST_F(HttpClientTest, ResponsesBecomeTextOrApiErrors) {
    const std::string json = R"({"id":1,"name":"Caf\u00e9","note":"x"})";
    // Bodies of unknown length that arrive in many pieces, so that the body grows as they come.
    std::string large = "[";
    for (int i = 0; i < 40'000; ++i) large += (i ? ",\"" : "\"") + std::to_string(i * 7919 % 100'003) + "\"";
    large += "]";
    std::string chunked =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < large.size(); at += 1000) {
        const std::string piece = large.substr(at, 1000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunked += size + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    struct Case {
        const char* name;
        FakeResponse response;
        std::string text;
        int errorStatus;  // 0: success
    } cases[] = {
        {"200", FakeResponse::Json(json), json, 0},
        {"201", FakeResponse::Json(json, 201), json, 0},
        {"204", FakeResponse::Status(204), "", 0},
        {"gzip", FakeResponse{.body = json, .encoding = ContentEncoding::Gzip}, json, 0},
        {"deflate", FakeResponse{.body = json, .encoding = ContentEncoding::Deflate}, json, 0},
        {"br", FakeResponse{.body = json, .encoding = ContentEncoding::Brotli}, json, 0},
        {"zstd", FakeResponse{.body = json, .encoding = ContentEncoding::Zstd}, json, 0},
        {"large gzip", FakeResponse{.body = large, .encoding = ContentEncoding::Gzip}, large, 0},
        {"large chunked", FakeResponse{.raw = chunked}, large, 0},
        {"not UTF-8", FakeResponse::Json("\"caf\xE9\""), "\"caf\xEF\xBF\xBD\"", 0},
        {"UTF-8 byte-order mark", FakeResponse::Json("\xEF\xBB\xBF" + json), json, 0},
        {"no charset: UTF-8",
         FakeResponse::Status(200, "\"caf\xC3\xA9\"").Header("Content-Type", "text/plain"), "\"caf\xC3\xA9\"",
         0},
        {"ISO-8859-1",
         FakeResponse::Status(200, "\"caf\xE9\"").Header("Content-Type", "text/plain; charset=ISO-8859-1"),
         "\"caf\xC3\xA9\"", 0},
        {"quoted charset after another parameter",
         FakeResponse::Status(200, "\"caf\xE9\"")
             .Header("Content-Type", "text/plain; q=1 ; charset=\"latin1\""),
         "\"caf\xC3\xA9\"", 0},
        {"404 with a JSON body", FakeResponse::Json(R"({"error":"Not found"})", 404),
         R"({"error":"Not found"})", 404},
        {"401 without body", FakeResponse::Status(401), "", 401},
        {"500 with HTML", FakeResponse::Status(500, "<html>oops</html>"), "<html>oops</html>", 500},
        {"redirects are not followed", FakeResponse::Status(302).Header("Location", "http://127.0.0.1:1/"),
         "", 302},
        {"gzip error body", FakeResponse{.status = 422, .body = json, .encoding = ContentEncoding::Gzip},
         json, 422},
    };
    auto& client = Client();
    // A paged request's body is received behind what wraps it: decoded the same, and an error
    // carries the body alone.
    for (const bool paged : {false, true}) {
        for (const auto& c : cases) {
            if (paged && c.response.raw) continue;  // sent as written, without the paging header
            SCOPED_TRACE(std::string(c.name) + (paged ? ", paged" : ""));
            FakeResponse response = c.response;
            if (paged) response.Header("x-record-count", "2");
            service_.On("GET", "/case", response);
            const auto get = [&] { return paged ? client.GetPagedAsync("/case") : client.GetAsync("/case"); };
            if (c.errorStatus == 0) {
                EXPECT_EQ(get(),
                          paged ? R"({"pagination":{"recordCount":2},"items":)" + c.text + "}" : c.text);
                continue;
            }
            try {
                get();
                ADD_FAILURE() << "no API error";
            } catch (const Http::KorvaneApiException& error) {
                EXPECT_EQ(error.StatusCode(), c.errorStatus);
                EXPECT_EQ(error.ResponseBody(), c.text);
                EXPECT_EQ(std::string(error.what()),
                          "API error " + std::to_string(c.errorStatus) + ": " + c.text);
            }
        }
    }
}

// A large body has its room mapped in ahead of it while it arrives, whole or paged.
TEST_F(HttpClientTest, ALargeAnnouncedBodyArrivesWhole) {
    std::string body = "[";
    for (std::int64_t i = 0; body.size() < (40u << 20); ++i)
        body += (i ? ",\"" : "\"") + std::to_string(i * 7919) + "\"";
    body += "]";
    service_.On("GET", "/large", FakeResponse::Json(body));
    service_.On("GET", "/paged", FakeResponse::Json(body).Header("x-record-count", "1"));
    auto& client = Client();
    const std::string text = client.GetAsync("/large");
    EXPECT_EQ(text.size(), body.size());
    EXPECT_TRUE(text == body);
    const std::string paged = client.GetPagedAsync("/paged");
    EXPECT_TRUE(paged == R"({"pagination":{"recordCount":1},"items":)" + body + "}");
}

TEST_F(HttpClientTest, VerboseLog) {
    const std::string esc = "\x1b";
    struct Case {
        const char* name;
        bool verbose;
        bool noColor;
        FakeResponse response;
        std::string log;
    } cases[] = {
        {"success with body", true, false, FakeResponse::Json("{\"a\":1}\n"),
         esc + "[36m> GET /Hello?x=1" + esc + "[0m\n" + esc + "[32m< 200" + esc + "[0m\n{\"a\":1}\n\n"},
        {"error with body", true, false, FakeResponse::Json(R"({"error":"nope"})", 404),
         esc + "[36m> GET /Hello?x=1" + esc + "[0m\n" + esc + "[31m< 404" + esc +
             "[0m\n{\"error\":\"nope\"}\n"},
        {"204", true, false, FakeResponse::Status(204),
         esc + "[36m> GET /Hello?x=1" + esc + "[0m\n" + esc + "[32m< 204" + esc + "[0m\n"},
        {"white space only", true, false, FakeResponse::Status(200, " \r\n\t \n"),
         esc + "[36m> GET /Hello?x=1" + esc + "[0m\n" + esc + "[32m< 200" + esc + "[0m\n"},
        {"body with line breaks, no colour", true, true, FakeResponse::Json("[\n  1\n]", 500),
         "> GET /Hello?x=1\n< 500\n[\n  1\n]\n"},
        {"not verbose, success", false, false, FakeResponse::Json("{}"), ""},
        {"not verbose, error", false, false, FakeResponse::Json("{}", 500), ""},
    };
    // A paged request logs the body as received, not what wraps it.
    for (const bool paged : {false, true}) {
        for (const auto& c : cases) {
            FakeResponse response = c.response;
            if (paged) response.Header("x-record-count", "1");
            service_.On("GET", "/Hello", response);
            auto& client = Client();
            client.SetVerbose(c.verbose);
            client.SetNoColor(c.noColor);
            const CapturedStderr err;
            try {
                paged ? client.GetPagedAsync("/Hello?x=1") : client.GetAsync("/Hello?x=1");
            } catch (const Http::KorvaneApiException&) {
            }
            EXPECT_EQ(err.Text(), c.log) << c.name << (paged ? ", paged" : "");
        }
    }
}

TEST_F(HttpClientTest, PostBodyIsNeverLogged) {
    service_.OnAny(FakeResponse::Status(204));
    auto& client = Client();
    client.SetVerbose(true);
    client.SetNoColor(true);
    const CapturedStderr err;
    client.PutAsync("/v1/Products/4", Json::Value::Object({{"secret", Json::Value::String("body-text")}}));
    EXPECT_EQ(err.Text(), "> PUT /v1/Products/4\n< 204\n");
}

// Each failure must come out as the kind the command life cycle tells apart, leave only the
// request line in the log, and never show the key.
TEST_F(HttpClientTest, FailuresAreToldApart) {
    enum class Kind { Network, Timeout, Interrupt };
    const std::string longBody(4000, 'x');
    std::string corruptGzip = Encode(ContentEncoding::Gzip, longBody);
    corruptGzip.replace(20, 40, std::string(40, '\x55'));
    struct Case {
        const char* name;
        std::optional<FakeResponse> response;  // none: nothing listens
        Kind kind;
        std::chrono::milliseconds cancelAfter{0};
    } cases[] = {
        {"connection refused", std::nullopt, Kind::Network},
        {"body cut short", FakeResponse{.body = longBody, .cutAfter = 100}, Kind::Network},
        {"compressed body cut short",
         FakeResponse{.body = longBody, .encoding = ContentEncoding::Zstd, .cutAfter = 10}, Kind::Network},
        {"corrupt gzip", FakeResponse::Status(200, corruptGzip).Header("Content-Encoding", "gzip"),
         Kind::Network},
        {"not HTTP", FakeResponse{.raw = "hello there\r\n\r\n"}, Kind::Network},
        {"closed without answer", FakeResponse{.raw = ""}, Kind::Network},
        // The announced length is room to make, believed only up to the size limit.
        {"length announced past any memory",
         FakeResponse{.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1099511627776000\r\n\r\n[1,2]"},
         Kind::Network},
        {"slower than the limit", FakeResponse{.delay = std::chrono::seconds(30)}, Kind::Timeout},
        {"interrupted while waiting", FakeResponse{.delay = std::chrono::seconds(30)}, Kind::Interrupt,
         std::chrono::milliseconds(200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        if (c.response) service.On("GET", "/slow", *c.response);
        CancellationSource cancel;
        const std::string endpoint =
            c.response ? service.BaseUrl() : "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
        KorvaneHttpClient client(endpoint, Key, cancel.Token());
        client.SetVerbose(true);
        client.SetNoColor(true);
        client.SetRequestTimeout(std::chrono::milliseconds(c.kind == Kind::Timeout ? 300 : 20'000));
        std::jthread canceller;
        if (c.cancelAfter.count() > 0)
            canceller = std::jthread([&] {
                std::this_thread::sleep_for(c.cancelAfter);
                cancel.Cancel();
            });
        const CapturedStderr err;
        std::string message;
        try {
            client.GetAsync("/slow");
            ADD_FAILURE() << "no failure";
        } catch (const Http::NetworkException& error) {
            EXPECT_EQ(c.kind, Kind::Network) << error.what();
            EXPECT_FALSE(std::string(error.what()).empty());
            message = error.what();
        } catch (const OperationCanceledException& error) {
            EXPECT_NE(c.kind, Kind::Network) << error.what();
            EXPECT_EQ(cancel.Token().IsCancellationRequested(), c.kind == Kind::Interrupt);
            message = error.what();
        }
        EXPECT_EQ(err.Text(), "> GET /slow\n");
        EXPECT_EQ(message.find(Key), std::string::npos) << message;
    }
}

// A body that decodes to more than the limit, however it comes (plain, chunked without an end
// in sight, a small gzip of a large text, pages that add up), is refused once the limit is passed.
TEST_F(HttpClientTest, ResponsesPastTheSizeLimitAreRefused) {
    constexpr std::size_t limit = 1 << 20;
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 64; ++i) chunked += "8000\r\n" + std::string(0x8000, 'c') + "\r\n";
    const std::string page = "[\"" + std::string(limit / 2, 'p') + "\"]";
    // The limit is on the body received: what wraps a paged one is not counted.
    const std::string wrapping = R"({"pagination":{"recordCount":1},"items":})";
    const auto paged = [](FakeResponse response) { return response.Header("x-record-count", "1"); };
    enum class Call { Get, Paged, AllPages };
    struct Case {
        const char* name;
        std::vector<FakeResponse> responses;
        Call call;
        bool refused;
    };
    const Case cases[] = {
        {"plain at the limit", {FakeResponse::Status(200, std::string(limit, 'x'))}, Call::Get, false},
        {"plain past the limit", {FakeResponse::Status(200, std::string(limit + 1, 'x'))}, Call::Get, true},
        {"chunked past the limit", {FakeResponse{.raw = chunked}}, Call::Get, true},
        {"gzip of 64 MiB",
         {FakeResponse{.body = std::string(64 << 20, '0'), .encoding = ContentEncoding::Gzip}},
         Call::Get,
         true},
        {"paged at the limit",
         {paged(FakeResponse::Status(200, std::string(limit, 'x')))},
         Call::Paged,
         false},
        {"paged gzip at the limit",
         {paged(FakeResponse{.body = std::string(limit, '0'), .encoding = ContentEncoding::Gzip})},
         Call::Paged,
         false},
        {"paged gzip past the limit",
         {paged(FakeResponse{.body = std::string(limit + 1, '0'), .encoding = ContentEncoding::Gzip})},
         Call::Paged,
         true},
        {"pages past the limit together",
         {FakeResponse::Json(page).Header("x-page-next", "2"), FakeResponse::Json(page)},
         Call::AllPages,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        service.OnSequence("GET", "/big", c.responses);
        KorvaneHttpClient client(service.BaseUrl(), Key, {});
        client.SetMaxResponseSize(limit);
        try {
            switch (c.call) {
                case Call::Get:
                    EXPECT_EQ(client.GetAsync("/big").size(), limit);
                    break;
                case Call::Paged:
                    EXPECT_EQ(client.GetPagedAsync("/big").size(), wrapping.size() + limit);
                    break;
                case Call::AllPages:
                    client.GetAllPagesAsync("/big", std::nullopt);
                    break;
            }
            EXPECT_FALSE(c.refused);
        } catch (const Http::NetworkException& error) {
            EXPECT_TRUE(c.refused) << error.what();
            EXPECT_STREQ(error.what(), "The response was too large: more than 1048576 bytes.");
        }
    }
}

TEST_F(HttpClientTest, CancelledTokenSendsNothing) {
    auto& client = Client();
    cancel_.Cancel();
    EXPECT_THROW(client.GetAsync("/Hello"), OperationCanceledException);
    EXPECT_TRUE(service_.Requests().empty());
}

TEST(HttpClientTls, CertificatesAreVerifiedAndSslCertFileIsTrusted) {
    FakeService service(FakeService::Scheme::Https);
    service.On("GET", "/Hello", FakeResponse::Json(R"({"hello":"tls"})"));
    {
        const ScopedEnv noCaFile("SSL_CERT_FILE", std::nullopt);
        KorvaneHttpClient client(service.BaseUrl(), Key, {});
        try {
            client.GetAsync("/Hello");
            ADD_FAILURE() << "an untrusted certificate was accepted";
        } catch (const Http::NetworkException& error) {
            EXPECT_NE(std::string(error.what()).find("certificate"), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find(Key), std::string::npos);
        }
    }
    const ScopedEnv caFile("SSL_CERT_FILE", service.CaFile());
    KorvaneHttpClient client(service.BaseUrl(), Key, {});
    EXPECT_EQ(client.GetAsync("/Hello"), R"({"hello":"tls"})");
    EXPECT_EQ(service.Requests().back().Header("X-API-KEY"), Key);
}

TEST_F(HttpClientTest, PagedResultWrapsItemsWithPagination) {
    const std::string items = R"([ {"id": 1} ])";
    const std::string longCount(1000, '7');
    struct Case {
        const char* name;
        FakeResponse response;
        std::string expected;
    } cases[] = {
        {"paged",
         FakeResponse::Json(items)
             .Header("X-Page-Index", "2")
             .Header("x-page-size", "10")
             .Header("X-Page-Count", "5")
             .Header("X-Record-Count", "43")
             .Header("X-Page-Next", "3"),
         R"({"pagination":{"pageIndex":2,"pageSize":10,"pageCount":5,"recordCount":43,"hasNext":true},"items":)" +
             items + "}"},
        {"record count only", FakeResponse::Json(items).Header("x-record-count", "1"),
         R"({"pagination":{"recordCount":1},"items":)" + items + "}"},
        {"no record count", FakeResponse::Json(items).Header("x-page-index", "1").Header("x-page-next", "2"),
         items},
        {"crafted header", FakeResponse::Json(items).Header("x-record-count", R"(1},"items":[],"x":{"y":1)"),
         R"({"pagination":{"recordCount":"1},\u0022items\u0022:[],\u0022x\u0022:{\u0022y\u0022:1"},"items":)" +
             items + "}"},
        // More paging than the room a body is received with is put around the items all the same.
        {"paging longer than the room around the items",
         FakeResponse::Json(items).Header("x-record-count", longCount),
         R"({"pagination":{"recordCount":)" + longCount + R"(},"items":)" + items + "}"},
    };
    auto& client = Client();
    for (const auto& c : cases) {
        service_.On("GET", "/v1/Customers", c.response);
        EXPECT_EQ(client.GetPagedAsync("/v1/Customers?PageSize=10"), c.expected) << c.name;
    }
    EXPECT_EQ(service_.Requests().back().target, "/v1/Customers?PageSize=10");
}

TEST_F(HttpClientTest, AllPagesFollowsPagesWithinTheLimit) {
    const auto page = [](int first, int count, bool next) {
        FakeResponse response = FakeResponse::Json(Items(first, count)).Header("x-record-count", "999");
        if (next) response.Header("x-page-next", "");
        return response;
    };
    struct Case {
        const char* name;
        std::string path;
        std::optional<int> limit;
        std::vector<FakeResponse> pages;
        std::vector<std::string> targets;
        std::string expected;
    } cases[] = {
        {"no limit: pages of 100 until no next",
         "/v1/Customers",
         std::nullopt,
         {page(1, 100, true).Header("x-page-count", "3"), page(101, 100, true), page(201, 30, false)},
         {"/v1/Customers?PageIndex=1&PageSize=100", "/v1/Customers?PageIndex=2&PageSize=100",
          "/v1/Customers?PageIndex=3&PageSize=100"},
         Items(1, 230)},
        {"limit 250 keeps 50 of the third page",
         "/v1/Customers",
         250,
         {page(1, 100, true), page(101, 100, true), page(201, 100, true)},
         {"/v1/Customers?PageIndex=1&PageSize=100", "/v1/Customers?PageIndex=2&PageSize=100",
          "/v1/Customers?PageIndex=3&PageSize=100"},
         Items(1, 250)},
        // The page count announced is only a hint of the room the list needs.
        {"page counts announced wrong change nothing",
         "/v1/Customers",
         150,
         {page(1, 100, true).Header("x-page-count", "9223372036854775807"),
          page(101, 100, true).Header("x-page-count", "1")},
         {"/v1/Customers?PageIndex=1&PageSize=100", "/v1/Customers?PageIndex=2&PageSize=100"},
         Items(1, 150)},
        {"limit 5 stops once 5 are held",
         "/v1/Customers",
         5,
         {page(1, 5, true)},
         {"/v1/Customers?PageIndex=1&PageSize=5"},
         Items(1, 5)},
        {"limit 0", "/v1/Customers", 0, {page(1, 3, true)}, {"/v1/Customers?PageIndex=1&PageSize=0"}, "[]"},
        {"negative limit",
         "/v1/Customers",
         -4,
         {page(1, 3, true)},
         {"/v1/Customers?PageIndex=1&PageSize=-4"},
         "[]"},
        {"path with a query",
         "/v1/Customers?query=a%20b&PageSize=7",
         std::nullopt,
         {page(1, 2, false)},
         {"/v1/Customers?query=a%20b&PageSize=7&PageIndex=1&PageSize=100"},
         Items(1, 2)},
        {"empty first page",
         "/v1/Customers",
         std::nullopt,
         {page(1, 0, false)},
         {"/v1/Customers?PageIndex=1&PageSize=100"},
         "[]"},
        {"a next page announced for ever ends at an empty page",
         "/v1/Customers",
         std::nullopt,
         {page(1, 100, true), page(101, 1, true), page(1, 0, true)},
         {"/v1/Customers?PageIndex=1&PageSize=100", "/v1/Customers?PageIndex=2&PageSize=100",
          "/v1/Customers?PageIndex=3&PageSize=100"},
         Items(1, 101)},
        {"items keep their own text",
         "/v1/X",
         std::nullopt,
         {FakeResponse::Json("[ {\"a\": [1, 2]} ,\n 2.50 ,\"x,]\\\"\" , null ]")},
         {"/v1/X?PageIndex=1&PageSize=100"},
         "[{\"a\": [1, 2]},2.50,\"x,]\\\"\",null]"},
    };
    for (const auto& c : cases) {
        FakeService service;
        service.OnSequence("GET", c.path.substr(0, c.path.find('?')), c.pages);
        KorvaneHttpClient client(service.BaseUrl(), Key, {});
        const Http::JoinedList list = client.GetAllPagesAsync(c.path, c.limit);
        EXPECT_EQ(list.Text(), c.expected) << c.name;
        // The items' bounds are those a reader finds in the joined text.
        EXPECT_EQ(list.Items(), Json::ArrayItems(list.Text())) << c.name;
        std::vector<std::string> targets;
        for (const auto& request : service.Requests()) targets.push_back(request.target);
        EXPECT_EQ(targets, c.targets) << c.name;
        EXPECT_EQ(service.Connections(), 1) << c.name;
    }
}

TEST_F(HttpClientTest, AllPagesStartsAtTheFirstPageGiven) {
    service_.OnSequence("GET", "/v1/X",
                        {FakeResponse::Json("[1]").Header("x-page-next", ""), FakeResponse::Json("[2]")});
    EXPECT_EQ(Client().GetAllPagesAsync("/v1/X?PageSize=20", 10, 3).Text(), "[1,2]");
    const auto requests = service_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/v1/X?PageSize=20&PageIndex=3&PageSize=10");
    EXPECT_EQ(requests[1].target, "/v1/X?PageSize=20&PageIndex=4&PageSize=10");
}

TEST_F(HttpClientTest, PathsThatDoNotResolveAreRefusedBeforeSending) {
    auto& client = Client();
    client.SetVerbose(true);
    client.SetNoColor(true);
    const CapturedStderr err;
    for (const auto& [call, shown] : std::initializer_list<std::pair<std::function<void()>, std::string>>{
             {[&] { client.GetAsync("/v1/X\x01"); }, "/v1/X\x01"},
             {[&] { client.GetAllPagesAsync("/v1/X\x01", std::nullopt); },
              "/v1/X\x01?PageIndex=1&PageSize=100"}}) {
        try {
            call();
            ADD_FAILURE() << "accepted " << shown;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Invalid URI: the request path '" + shown + "' is malformed.");
        }
    }
    EXPECT_TRUE(service_.Requests().empty());
    EXPECT_EQ(err.Text(), "> GET /v1/X\x01\n> GET /v1/X\x01?PageIndex=1&PageSize=100\n");
}

TEST_F(HttpClientTest, AllPagesFailures) {
    const std::string deep64 = std::string(64, '[') + std::string(64, ']');
    const std::string deep65 = std::string(65, '[') + std::string(65, ']');
    service_.OnAny(FakeResponse::Json(deep64));
    EXPECT_EQ(Client().GetAllPagesAsync("/deep", std::nullopt).Text(), "[" + deep64.substr(1, 126) + "]");

    struct Case {
        const char* name;
        std::vector<FakeResponse> pages;
    } parseFailures[] = {
        {"not JSON", {FakeResponse::Json("[1,")}},
        {"not an array", {FakeResponse::Json(R"({"items":[]})")}},
        {"nested deeper than 64 levels", {FakeResponse::Json(deep65)}},
        {"second page broken",
         {FakeResponse::Json("[1]").Header("x-page-next", ""), FakeResponse::Json("oops")}},
    };
    for (const auto& c : parseFailures) {
        service_.OnSequence("GET", "/v1/X", c.pages);
        EXPECT_THROW(Client().GetAllPagesAsync("/v1/X", std::nullopt), Json::ParseError) << c.name;
    }

    service_.OnSequence("GET", "/v1/X",
                        {FakeResponse::Json("[1]").Header("x-page-next", ""), FakeResponse::Json("{}", 500)});
    try {
        Client().GetAllPagesAsync("/v1/X", std::nullopt);
        ADD_FAILURE() << "no API error";
    } catch (const Http::KorvaneApiException& error) {
        EXPECT_EQ(error.StatusCode(), 500);
    }
}

TEST_F(HttpClientTest, AllPagesLogsEachPage) {
    service_.OnSequence("GET", "/v1/X",
                        {FakeResponse::Json("[1]").Header("x-page-next", ""), FakeResponse::Json("[]")});
    auto& client = Client();
    client.SetVerbose(true);
    client.SetNoColor(true);
    const CapturedStderr err;
    client.GetAllPagesAsync("/v1/X", std::nullopt);
    EXPECT_EQ(err.Text(),
              "> GET /v1/X?PageIndex=1&PageSize=100\n< 200\n[1]\n> GET /v1/X?PageIndex=2&PageSize=100\n< "
              "200\n[]\n");
}

}  // namespace
