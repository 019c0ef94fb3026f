#pragma once

#include <string>

namespace Korvane::Tests {

// A certificate authority made for this test run and a server certificate it signed for
// 127.0.0.1 and localhost, all in PEM form.
struct TestCertificates {
    std::string caCertificate;
    std::string serverCertificate;
    std::string serverKey;

    // Made once per process: key generation is the slow part.
    static const TestCertificates& Get();
};

}  // namespace Korvane::Tests
