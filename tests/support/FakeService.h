#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A scripted stand-in for the service: an HTTP/1.1 server (plain or TLS) on 127.0.0.1 with
// an ephemeral port that answers each route as the test scripted it and records every request.
//
//   FakeService service;
//   service.On("GET", "/v1/Customers", FakeResponse::Json("[]").Header("x-record-count", "0"));
//   RunKorvane({{"customer", "list", "--endpoint", service.BaseUrl()}, {{"KORVANE_CLI_API_KEY", "k"}}});
//   EXPECT_EQ(service.Requests().at(0).target, "/v1/Customers");
namespace Korvane::Tests {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

enum class ContentEncoding { Identity, Gzip, Deflate, Brotli, Zstd };

// A port on 127.0.0.1 where nothing listens (for a refused connection).
int ClosedPort();

// The body compressed by that content coding ("deflate" is the zlib format, as HTTP means it).
std::string Encode(ContentEncoding encoding, std::string_view body);

struct FakeResponse {
    int status = 200;
    HeaderList headers{};  // sent as given, repeated names included
    std::string body{};
    // The service compresses the body and announces it with Content-Encoding.
    ContentEncoding encoding = ContentEncoding::Identity;
    // Waits this long before answering; the wait ends early when the service stops.
    std::chrono::milliseconds delay{0};
    // Closes the connection after this many bytes of the (encoded) body, while
    // Content-Length announces all of it.
    std::optional<std::size_t> cutAfter{};
    // Sends exactly these bytes instead of a response, then closes the connection.
    std::optional<std::string> raw{};

    // A response with "Content-Type: application/json; charset=utf-8".
    static FakeResponse Json(std::string body, int status = 200);
    static FakeResponse Status(int status, std::string body = {});
    FakeResponse& Header(std::string name, std::string value);
};

struct RecordedRequest {
    std::string method;
    std::string target;  // path with query, exactly as sent
    HeaderList headers;  // in the order received
    std::string body;

    // The first header of that name (compared without regard to case), or none.
    std::optional<std::string> Header(std::string_view name) const;
    // The target without its query.
    std::string Path() const;
};

class FakeService {
  public:
    enum class Scheme { Http, Https };

    // Listening when constructed; stops (and ends every pending delay) when destroyed.
    explicit FakeService(Scheme scheme = Scheme::Http);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", without a trailing slash.
    std::string BaseUrl() const;
    // For HTTPS: a PEM file with the test authority that signed the server's certificate.
    std::string CaFile() const;

    // Answers every request with this method and path (the target without its query).
    void On(std::string method, std::string path, FakeResponse response);
    // Answers the route's requests with these responses in turn; the last one repeats.
    void OnSequence(std::string method, std::string path, std::vector<FakeResponse> responses);
    // Answers every request that no route matches (otherwise: 404 with a JSON message).
    void OnAny(FakeResponse response);

    std::vector<RecordedRequest> Requests() const;
    // Connections accepted so far (shows whether requests shared one).
    int Connections() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Korvane::Tests
