/*
 * Runs a scripted HTTP/1.1 server inside the test process, on threads of its own. One acceptor
 * thread gives each connection it takes on a worker, which reads a request, picks the scripted
 * answer and writes it, over and over until one side ends the connection. The test's thread sets
 * routes and reads recordings while the workers run, so they share that state under one mutex.
 * Teardown has to wake each kind of blocking wait (poll, socket read, scripted delay) before it
 * joins the threads. Request parsing and body encoding are free functions that hold no shared
 * state.
 */
#include "FakeService.h"
#include "RunKorvane.h"

#include <arpa/inet.h>
#include <brotli/encode.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "Korvane.Cli/platform/Unicode.h"
#include "RunKorvane.h"
#include "TestCertificates.h"

namespace Korvane::Tests {

namespace {

using Korvane::Cli::Platform::Unicode::EqualsIgnoreCase;

std::string Digits(long value) {
    // A 64-bit long needs at most 20 characters with its sign. to_chars writes no terminator, so
    // the string is built from the start and end pointers.
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::optional<std::string> FindHeader(const HeaderList& headers, std::string_view name) {
    for (const auto& [headerName, value] : headers)
        if (EqualsIgnoreCase(headerName, name)) return value;
    return std::nullopt;
}

// windowBits selects the wrapper as well as the window: 15 gives the zlib format, and 16 added to
// it gives gzip.
std::string Zlib(std::string_view body, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // With room for deflateBound bytes, a single deflate call with Z_FINISH can take all the input
    // and end the stream; any result but Z_STREAM_END is therefore an error.
    std::string out(deflateBound(&stream, body.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Frees zlib's state before the result is checked, so the throw below does not leak it.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

const char* EncodingName(ContentEncoding encoding) {
    switch (encoding) {
        case ContentEncoding::Gzip:
            return "gzip";
        case ContentEncoding::Deflate:
            return "deflate";
        case ContentEncoding::Brotli:
            return "br";
        case ContentEncoding::Zstd:
            return "zstd";
        case ContentEncoding::Identity:
            break;
    }
    return "identity";
}

// One accepted connection, plain or TLS.
class Stream {
  public:
    // The TLS handshake runs here, on the connection's worker thread, so a slow client does not
    // hold up the acceptor. After a failed handshake Ok() is false and Serve reads nothing.
    Stream(int fd, SSL_CTX* tls) : fd_(fd) {
        if (!tls) return;
        ssl_ = SSL_new(tls);
        SSL_set_fd(ssl_, fd);
        if (SSL_accept(ssl_) != 1) failed_ = true;
    }
    ~Stream() {
        // Frees the TLS state only. SSL_set_fd leaves the descriptor with its owner, and Serve
        // closes it.
        if (ssl_) SSL_free(ssl_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool Ok() const { return !failed_; }
    // Zero or a negative result means the peer closed or the read failed; ReadRequest treats both
    // alike.
    long Read(char* buffer, std::size_t size) {
        return ssl_ ? SSL_read(ssl_, buffer, static_cast<int>(size)) : recv(fd_, buffer, size, 0);
    }
    bool Write(std::string_view data) {
        // send may take only part of the data, so the loop drops what was written and goes on with
        // the rest.
        while (!data.empty()) {
            const long written = ssl_ ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                                      : send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (written <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

  private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool failed_ = false;
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Reads one request from the stream; none when the peer closed or sent garbage.
std::optional<RecordedRequest> ReadRequest(Stream& stream, std::string& pending) {
    std::size_t headEnd;
    char buffer[16384];
    // A read can bring part of a head or more than a whole request. The bytes gather in pending,
    // which the caller keeps between calls, so whatever follows this request is still there for
    // the next one.
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
        const long n = stream.Read(buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string head = pending.substr(0, headEnd);
    pending.erase(0, headEnd + 4);

    RecordedRequest request;
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t lastSpace = requestLine.rfind(' ');
    // Rejects a request line with no space or just one. For "GET /a?x=1 HTTP/1.1" the spaces are
    // at 3 and 10, so the target is the 10 - 3 - 1 = 6 characters from index 4.
    if (firstSpace == std::string::npos || lastSpace == firstSpace) return std::nullopt;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        // On the last header line lineEnd is npos; the count is then huge and substr cuts it to
        // the end of head. The same npos ends the loop.
        const std::string_view line = std::string_view(head).substr(start, lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos)
            request.headers.emplace_back(std::string(line.substr(0, colon)),
                                         std::string(Trim(line.substr(colon + 1))));
    }

    const std::string lengthText = FindHeader(request.headers, "Content-Length").value_or("0");
    std::size_t length = 0;
    // A missing header, or text that does not start with a number, leaves length at 0, and the
    // request is recorded with an empty body.
    std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
    while (pending.size() < length) {
        const long n = stream.Read(buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    request.body = pending.substr(0, length);
    pending.erase(0, length);
    return request;
}

}  // namespace

int ClosedPort() {
    // The socket stays bound, never listening, for the whole test process: connections to it
    // are refused, and no fake service started later can be given the same port (a port
    // released at once could be, and would then receive another test's requests).
    static const int port = [] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed sin_port asks the kernel to choose a free port; getsockname then tells which
        // one it chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                           getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        if (!bound) throw std::runtime_error("no free port on 127.0.0.1");
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

std::string Encode(ContentEncoding encoding, std::string_view body) {
    switch (encoding) {
        case ContentEncoding::Gzip:
            return Zlib(body, 15 + 16);
        case ContentEncoding::Deflate:
            return Zlib(body, 15);
        case ContentEncoding::Brotli: {
            // size goes in as the capacity of out and comes back as the compressed length, to
            // which out is then cut.
            std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
            std::string out(size, '\0');
            if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                       body.size(), reinterpret_cast<const uint8_t*>(body.data()), &size,
                                       reinterpret_cast<uint8_t*>(out.data())))
                throw std::runtime_error("brotli compression failed");
            out.resize(size);
            return out;
        }
        case ContentEncoding::Zstd: {
            std::string out(ZSTD_compressBound(body.size()), '\0');
            const std::size_t size = ZSTD_compress(out.data(), out.size(), body.data(), body.size(), 3);
            // ZSTD_compress returns either a length or an error code in the same value, so it must
            // be tested before it is used as a size.
            if (ZSTD_isError(size)) throw std::runtime_error("zstd compression failed");
            out.resize(size);
            return out;
        }
        case ContentEncoding::Identity:
            break;
    }
    return std::string(body);
}

FakeResponse FakeResponse::Json(std::string body, int status) {
    FakeResponse response = Status(status, std::move(body));
    response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    return response;
}

FakeResponse FakeResponse::Status(int status, std::string body) {
    FakeResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

FakeResponse& FakeResponse::Header(std::string name, std::string value) {
    // Appends without replacing, so calling it twice with one name sends that header twice.
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
    return FindHeader(headers, name);
}

std::string RecordedRequest::Path() const {
    // Without a '?' find returns npos and substr keeps the whole target.
    return target.substr(0, target.find('?'));
}

struct FakeService::Impl {
    struct Route {
        std::vector<FakeResponse> responses;
        // Counts the requests this route has answered. It keeps growing past the end of responses;
        // Choose limits the index.
        std::size_t next = 0;
    };

    Scheme scheme;
    int port = 0;
    int listenFd = -1;
    // A pipe whose only purpose is to end the acceptor's poll, which otherwise waits without a
    // time limit.
    int wake[2] = {-1, -1};
    SSL_CTX* tls = nullptr;
    TempDir folder;
    // Set by SetUpTls, so it stays empty for plain HTTP.
    std::string caFile;

    // Guards the stop flag, the script, the recordings and the set of open descriptors. The fields
    // above it are set before the acceptor starts, so the threads read them without the lock.
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Route> routes;
    std::optional<FakeResponse> any;
    std::vector<RecordedRequest> requests;
    int connections = 0;
    // Descriptors of connections still being served, so that the destructor can shut them down.
    std::set<int> open;
    std::vector<std::thread> workers;
    std::thread acceptor;

    explicit Impl(Scheme s) : scheme(s) {
        // A client that gives up mid-response must not kill the test process.
        signal(SIGPIPE, SIG_IGN);
        // Must come before the acceptor starts, because each worker reads tls as soon as it has a
        // connection.
        if (scheme == Scheme::Https) SetUpTls();
        listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listenFd, 64) != 0 ||
            getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            pipe2(wake, O_CLOEXEC) != 0)
            throw std::runtime_error("the fake service cannot listen on 127.0.0.1");
        port = ntohs(address.sin_port);
        // Started last: Accept uses the listening socket and the wake pipe at once.
        acceptor = std::thread([this] { Accept(); });
    }

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            // Shutting a socket down makes a worker blocked in a read return. The descriptor stays
            // open here, since its worker still closes it.
            for (const int fd : open) shutdown(fd, SHUT_RDWR);
        }
        // Wakes workers that are waiting out a response's delay; they see stopping and give up.
        stopped.notify_all();
        (void)!write(wake[1], "x", 1);
        // The acceptor goes first because it appends to workers; after this join the list no
        // longer changes. The mutex must be free by now, since each worker takes it once more
        // before it ends.
        acceptor.join();
        for (auto& worker : workers) worker.join();
        close(listenFd);
        close(wake[0]);
        close(wake[1]);
        if (tls) SSL_CTX_free(tls);
    }

    void SetUpTls() {
        const TestCertificates& certificates = TestCertificates::Get();
        caFile = folder.Write("test-ca.pem", certificates.caCertificate);
        tls = SSL_CTX_new(TLS_server_method());
        BIO* certificate = BIO_new_mem_buf(certificates.serverCertificate.data(),
                                           static_cast<int>(certificates.serverCertificate.size()));
        BIO* key =
            BIO_new_mem_buf(certificates.serverKey.data(), static_cast<int>(certificates.serverKey.size()));
        X509* x509 = PEM_read_bio_X509(certificate, nullptr, nullptr, nullptr);
        EVP_PKEY* pkey = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
        const bool ok = tls && x509 && pkey && SSL_CTX_use_certificate(tls, x509) == 1 &&
                        SSL_CTX_use_PrivateKey(tls, pkey) == 1;
        // The context holds its own references to the certificate and the key, so these can go
        // whether or not the setup worked. The free functions accept null.
        X509_free(x509);
        EVP_PKEY_free(pkey);
        BIO_free(certificate);
        BIO_free(key);
        if (!ok) throw std::runtime_error("the fake service cannot set up TLS");
    }

    void Accept() {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // Checked before the listening socket, so a stop wins over a connection that arrives
            // at the same time.
            if (fds[1].revents & POLLIN) break;
            if (!(fds[0].revents & POLLIN)) continue;
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex);
            // The destructor has already gone through the open descriptors, so a connection added
            // now would never be shut down and its worker could block the join.
            if (stopping) {
                close(fd);
                break;
            }
            // Counted before any TLS handshake, so a connection whose handshake fails counts too.
            ++connections;
            open.insert(fd);
            workers.emplace_back([this, fd] { Serve(fd); });
        }
    }

    FakeResponse Choose(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        requests.push_back(request);
        const auto route = routes.find({request.method, request.Path()});
        if (route != routes.end()) {
            Route& r = route->second;
            // With two responses, next runs 0, 1, 2, 3 and the index 0, 1, 1, 1, so the last one
            // repeats. The size is at least 1 because OnSequence refuses an empty list.
            const FakeResponse& response = r.responses[std::min(r.next, r.responses.size() - 1)];
            ++r.next;
            // Returns a copy made under the lock, so a test may replace the route while the worker
            // still sends this answer.
            return response;
        }
        if (any) return *any;
        return FakeResponse::Json(
            R"({"message":"no route scripted for )" + request.method + " " + request.Path() + R"("})", 404);
    }

    // Waits out the delay; false when the service stops first.
    bool Wait(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so a stop gives true at once and a delay that
        // runs out gives false; the result is turned round for the caller.
        return !stopped.wait_for(lock, delay, [this] { return stopping; });
    }

    // Writes the response; false when the connection is to be closed after it.
    static bool Answer(Stream& stream, const FakeResponse& response) {
        if (response.raw) {
            stream.Write(*response.raw);
            return false;
        }
        // Encoded first, because Content-Length and cutAfter both count encoded bytes.
        const std::string body = Encode(response.encoding, response.body);
        std::string head = "HTTP/1.1 " + Digits(response.status) + " \r\n";
        for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
        if (response.encoding != ContentEncoding::Identity)
            head += std::string("Content-Encoding: ") + EncodingName(response.encoding) + "\r\n";
        // HTTP allows no body with these statuses. Bytes sent after the head would be read as the
        // start of the next response on the connection.
        const bool bodiless = response.status == 204 || response.status == 304 || response.status < 200;
        // A scripted Content-Length is kept as it is, which lets a test announce a length that
        // differs from the body.
        if (!bodiless && !FindHeader(response.headers, "Content-Length"))
            head += "Content-Length: " + Digits(static_cast<long>(body.size())) + "\r\n";
        head += "\r\n";
        if (bodiless) return stream.Write(head);
        if (response.cutAfter) {
            // With a body of 100 bytes and cutAfter 10, the head announces 100, ten follow and the
            // connection closes. A cutAfter beyond the body sends all of it, then closes.
            stream.Write(head + body.substr(0, *response.cutAfter));
            return false;
        }
        return stream.Write(head + body);
    }

    void Serve(int fd) {
        {
            // The inner scope ends the stream, and with it the TLS state, before the descriptor is
            // closed below.
            Stream stream(fd, tls);
            std::string pending;
            while (stream.Ok()) {
                const auto request = ReadRequest(stream, pending);
                if (!request) break;
                const FakeResponse response = Choose(*request);
                if (response.delay.count() > 0 && !Wait(response.delay)) break;
                if (!Answer(stream, response)) break;
                const auto connection = request->Header("Connection");
                // Otherwise the connection stays open for another request, as HTTP/1.1 does by
                // default.
                if (connection && EqualsIgnoreCase(*connection, "close")) break;
            }
        }
        std::lock_guard lock(mutex);
        // Erased and closed under one lock. Otherwise the destructor could shut down a descriptor
        // already closed, or the acceptor could get the same number back while it is still in the
        // set.
        open.erase(fd);
        close(fd);
    }
};

FakeService::FakeService(Scheme scheme) : impl_(std::make_unique<Impl>(scheme)) {}

FakeService::~FakeService() = default;

std::string FakeService::BaseUrl() const {
    // The service listens on 127.0.0.1, which its certificate names both as that address and as
    // localhost; KORVANE_TEST_SERVICE_HOST=localhost suits a TLS library that matches names only.
    const char* host = std::getenv("KORVANE_TEST_SERVICE_HOST");
    return std::string(impl_->scheme == Scheme::Https ? "https" : "http") + "://" +
           (host && *host ? host : "127.0.0.1") + ":" + Digits(impl_->port);
}

std::string FakeService::CaFile() const {
    return impl_->caFile;
}

void FakeService::On(std::string method, std::string path, FakeResponse response) {
    // A sequence of one: its last response repeats, so it answers every request to the route.
    OnSequence(std::move(method), std::move(path), {std::move(response)});
}

void FakeService::OnSequence(std::string method, std::string path, std::vector<FakeResponse> responses) {
    if (responses.empty()) throw std::invalid_argument("a route needs at least one response");
    std::lock_guard lock(impl_->mutex);
    // Replaces an earlier script for the same method and path and starts again at its first
    // response.
    impl_->routes[{std::move(method), std::move(path)}] = Impl::Route{std::move(responses)};
}

void FakeService::OnAny(FakeResponse response) {
    std::lock_guard lock(impl_->mutex);
    impl_->any = std::move(response);
}

std::vector<RecordedRequest> FakeService::Requests() const {
    std::lock_guard lock(impl_->mutex);
    // Works on a copy, so the line ends are changed for the caller alone and the recordings stay
    // as received.
    std::vector<RecordedRequest> requests = impl_->requests;
    // A program that ends lines with CR LF writes its JSON bodies so too.
    for (RecordedRequest& request : requests) request.body = AsLfText(std::move(request.body));
    return requests;
}

int FakeService::Connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

}  // namespace Korvane::Tests
