#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "FakeService.h"
#include "RunKorvane.h"

using namespace Korvane::Tests;

constexpr const char* Key = "key-e2e-40d1c7b2";

// How the failures of a request reach the user of the program: the report, the exit code,
// and never the key.
TEST(HttpFailures, EndAsTheirReportAndExitCode) {
    struct Case {
        const char* name;
        std::optional<FakeResponse> response;  // none: nothing listens
        int signalAfterMs;
        int exitCode;
        std::string inErr;  // empty: standard error stays empty
    } cases[] = {
        {"connection refused", std::nullopt, 0, 1, "\"code\":\"network_error\""},
        {"body cut short", FakeResponse{.body = std::string(5000, 'x'), .cutAfter = 100}, 0, 1,
         "\"code\":\"network_error\""},
        {"corrupt gzip", FakeResponse::Status(200, "not gzip at all").Header("Content-Encoding", "gzip"), 0,
         1, "\"code\":\"network_error\""},
        // Late enough for a loaded machine to have sent the request.
        {"interrupted during a slow request", FakeResponse{.delay = std::chrono::seconds(30)}, 2000, 130, ""},
        {"API error", FakeResponse::Json(R"({"error":"gone"})", 404), 0, 3, "\"code\":\"not_found\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        if (c.response) service.On("GET", "/v1/Customers", *c.response);
        RunOptions options;
        options.args = {"customer",
                        "list",
                        "--output",
                        "json",
                        "--endpoint",
                        c.response ? service.BaseUrl() : "http://127.0.0.1:" + std::to_string(ClosedPort())};
        options.env["KORVANE_CLI_API_KEY"] = Key;
        options.signal = c.signalAfterMs ? SIGINT : 0;
        options.signalAfterMs = c.signalAfterMs;
        options.timeoutSeconds = 20;
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.inErr.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.out, "");
        if (c.response) {
            EXPECT_EQ(service.Requests().at(0).Header("X-API-KEY"), Key);
        }

        // The verbose log shows the request and what arrived, never the key.
        options.args.push_back("--verbose");
        const RunResult verbose = RunKorvane(options);
        EXPECT_EQ(verbose.exitCode, c.exitCode);
        EXPECT_NE(verbose.err.find("> GET /v1/Customers"), std::string::npos) << verbose.err;
        EXPECT_EQ(verbose.err.find(Key), std::string::npos) << verbose.err;
    }
}

// Standard output a pipe that nobody reads: the run is stuck in a write, and Ctrl+C still ends
// it with 130 once the grace is over (the harness would kill it after ten seconds).
TEST(HttpFailures, InterruptEndsARunBlockedOnItsOutput) {
    FakeService service;
    service.On("GET", "/v1/Customers/7",
               FakeResponse::Json(R"({"notes":")" + std::string(4 << 20, 'n') + "\"}"));
    const TempDir dir;
    const std::string fifo = dir.Path() + "/stdout";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int unread = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(unread, 0);
    RunOptions options;
    options.args = {"customer", "get", "7", "--output", "json", "--endpoint", service.BaseUrl()};
    options.env["KORVANE_CLI_API_KEY"] = Key;
    options.stdoutPath = fifo;
    options.signal = SIGINT;
    options.signalAfterMs = 1000;
    options.timeoutSeconds = 10;
    EXPECT_EQ(RunKorvane(options).exitCode, 130);
    close(unread);
}

// An input file that never arrives (a FIFO nobody opens for writing, or one whose writer stays
// silent): Ctrl+C ends the run with 130 once the grace is over, not as a failed read of the file.
TEST(HttpFailures, InterruptEndsARunWaitingForItsInputFile) {
    for (const bool writerOpen : {false, true}) {
        FakeService service;
        const TempDir dir;
        const std::string fifo = dir.Path() + "/receipt.json";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Read and write, so that opening it here neither blocks nor needs a reader.
        const int silentWriter = writerOpen ? open(fifo.c_str(), O_RDWR) : -1;
        RunOptions options;
        options.args = {"receipt", "create", "--file", fifo, "--endpoint", service.BaseUrl()};
        options.env["KORVANE_CLI_API_KEY"] = Key;
        options.signal = SIGINT;
        options.signalAfterMs = 1000;
        options.timeoutSeconds = 10;
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, 130) << "writer open: " << writerOpen << "\n" << r.err;
        EXPECT_EQ(r.err.find("Interrupted"), std::string::npos) << r.err;
        EXPECT_TRUE(service.Requests().empty());
        if (silentWriter >= 0) close(silentWriter);
    }
}

// A gzip stream of `bytes` zero bytes: one compressed megabyte repeated (each ends with a full
// flush, so each is the same), so that a body of gigabytes takes milliseconds to build.
std::string GzipOfZeros(std::uint64_t bytes) {
    constexpr std::size_t chunk = 1 << 20;
    const std::string zeros(chunk, '\0');
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string block(chunk, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = chunk;
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = chunk;
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(chunk - stream.avail_out);
    std::string end(64, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(end.data());
    stream.avail_out = static_cast<uInt>(end.size());
    deflate(&stream, Z_FINISH);
    end.resize(end.size() - stream.avail_out);
    deflateEnd(&stream);

    const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), chunk);
    uLong crc = crc32(0, nullptr, 0);
    std::string gzip("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
    for (std::uint64_t i = 0; i < bytes / chunk; ++i) {
        gzip += block;
        crc = crc32_combine(crc, chunkCrc, chunk);
    }
    gzip += end;
    for (const std::uint64_t word : {static_cast<std::uint64_t>(crc), bytes})
        for (int shift = 0; shift < 32; shift += 8) gzip.push_back(static_cast<char>((word >> shift) & 0xFF));
    return gzip;
}

// 8 MB of gzip that unpack to 8 GiB: refused once past the limit of 1 GiB, with the memory of
// the run bounded by it.
TEST(HttpFailures, ResponseThatUnpacksPastTheLimitIsRefused) {
    FakeService service;
    service.On(
        "GET", "/v1/Customers/7",
        FakeResponse::Status(200, GzipOfZeros(std::uint64_t{8} << 30)).Header("Content-Encoding", "gzip"));
    RunOptions options;
    options.args = {"customer", "get", "7", "--output", "json", "--endpoint", service.BaseUrl()};
    options.env["KORVANE_CLI_API_KEY"] = Key;
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("\"code\":\"network_error\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The response was too large: more than 1073741824 bytes."), std::string::npos)
        << r.err;
    EXPECT_LT(r.peakMemoryKb, 3L << 19);  // 1.5 GiB
}

TEST(HttpFailures, UntrustedCertificateIsRefusedUnlessItsAuthorityIsGiven) {
    FakeService service(FakeService::Scheme::Https);
    service.On("GET", "/v1/Customers/7", FakeResponse::Json(R"({"id":7})"));
    RunOptions options;
    options.args = {"customer", "get", "7", "--output", "compact-json", "--endpoint", service.BaseUrl()};
    options.env["KORVANE_CLI_API_KEY"] = Key;
    const RunResult refused = RunKorvane(options);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("\"code\":\"network_error\""), std::string::npos) << refused.err;
    EXPECT_TRUE(service.Requests().empty());

    options.env["SSL_CERT_FILE"] = service.CaFile();
    const RunResult trusted = RunKorvane(options);
    EXPECT_EQ(trusted.exitCode, 0) << trusted.err;
    EXPECT_EQ(trusted.out, "{\"id\":7}\n");
}
