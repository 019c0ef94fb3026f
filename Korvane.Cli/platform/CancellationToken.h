#pragma once

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace Korvane::Cli::Platform {

// The run's cancellation: set from the signal thread, read by the running command
// (the HTTP client polls it while a request is in flight).
class CancellationToken {
public:
    CancellationToken() = default;  // a token that is never cancelled
    bool IsCancellationRequested() const { return state_ && state_->load(std::memory_order_acquire); }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<std::atomic<bool>> state) : state_(std::move(state)) {}
    std::shared_ptr<std::atomic<bool>> state_;
};

class CancellationSource {
public:
    CancellationSource() : state_(std::make_shared<std::atomic<bool>>(false)) {}
    void Cancel() { state_->store(true, std::memory_order_release); }
    CancellationToken Token() const { return CancellationToken(state_); }

private:
    std::shared_ptr<std::atomic<bool>> state_;
};

// A cancelled operation: either the run's token was cancelled (an interrupt) or a
// time limit ran out; the action life cycle tells them apart by the token.
class OperationCanceledException : public std::runtime_error {
public:
    explicit OperationCanceledException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Korvane::Cli::Platform
