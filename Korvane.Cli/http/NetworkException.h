#pragma once

#include <stdexcept>

namespace Korvane::Cli::Http {

// No usable response arrived: the connection, name resolution, TLS or the protocol failed,
// or the body was cut short or could not be decoded.
class NetworkException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace Korvane::Cli::Http
