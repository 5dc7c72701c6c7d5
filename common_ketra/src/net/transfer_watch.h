// The overall deadline and the minimum rate of one request: a watch beside the transfer that cuts its
// connection when the request has taken too long or the body arrives too slowly, so that a server that
// sends a byte now and then cannot hold a download (and the single-download flag) for ever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace common_ketra {

struct TransferLimits {
    std::int64_t deadline_seconds = 1800;       // the whole request, connection and answer
    std::uint64_t min_bytes_per_second = 1024;  // 0: no minimum rate
    std::int64_t slow_seconds = 60;             // the body must reach the rate over every such span
};

// "the request to <endpoint> took longer than 1800 s" and "the transfer from <endpoint> was slower than
// 1024 bytes/s for 60 s".
std::string DeadlineFailureText(const std::string& endpoint, const TransferLimits& limits);
std::string SlowTransferFailureText(const std::string& endpoint, const TransferLimits& limits);

class TransferWatch {
public:
    // Starts watching at once; `endpoint` names the server in the failure text.
    TransferWatch(const TransferLimits& limits, std::string endpoint);
    // Stops the watch (the transfer is over).
    ~TransferWatch();
    TransferWatch(const TransferWatch&) = delete;
    TransferWatch& operator=(const TransferWatch&) = delete;

    // The socket of the request, handed over when it is made; the watch keeps a duplicate of its own to
    // shut the connection down.
    void Attach(int socket);
    // Body bytes received.
    void Received(std::size_t bytes);
    // Why the watch cut the transfer; empty while it has not.
    std::string Failure() const;

private:
    using Clock = std::chrono::steady_clock;
    void Run();
    void Cut(std::string why);

    TransferLimits limits_;
    std::string endpoint_;
    Clock::time_point start_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    int socket_ = -1;
    std::uint64_t received_ = 0;
    std::string failure_;
    std::thread thread_;
};

}  // namespace common_ketra
