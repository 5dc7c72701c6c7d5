#include "net/transfer_watch.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <deque>
#include <utility>

namespace common_ketra {

namespace {

// How often the watch looks at the transfer.
constexpr std::chrono::milliseconds kTick{100};

}  // namespace

std::string DeadlineFailureText(const std::string& endpoint, const TransferLimits& limits) {
    return "the request to " + endpoint + " took longer than " + std::to_string(limits.deadline_seconds) +
           " s";
}

std::string SlowTransferFailureText(const std::string& endpoint, const TransferLimits& limits) {
    return "the transfer from " + endpoint + " was slower than " +
           std::to_string(limits.min_bytes_per_second) + " bytes/s for " +
           std::to_string(limits.slow_seconds) + " s";
}

TransferWatch::TransferWatch(const TransferLimits& limits, std::string endpoint)
    : limits_(limits), endpoint_(std::move(endpoint)), start_(Clock::now()) {
    thread_ = std::thread([this] { Run(); });
}

TransferWatch::~TransferWatch() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
#ifndef _WIN32
    if (socket_ >= 0) ::close(socket_);
#endif
}

void TransferWatch::Attach(int socket) {
#ifndef _WIN32
    std::lock_guard<std::mutex> guard(lock_);
    if (socket_ >= 0) ::close(socket_);
    // A duplicate of its own: the number stays valid however the transfer closes its socket.
    socket_ = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (socket_ >= 0 && !failure_.empty()) ::shutdown(socket_, SHUT_RDWR);
#else
    (void)socket;
#endif
}

void TransferWatch::Received(std::size_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    received_ += bytes;
}

std::string TransferWatch::Failure() const {
    std::lock_guard<std::mutex> guard(lock_);
    return failure_;
}

void TransferWatch::Cut(std::string why) {
    failure_ = std::move(why);
#ifndef _WIN32
    // Every read and write of the transfer then ends at once.
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
#endif
}

void TransferWatch::Run() {
    const Clock::time_point deadline = start_ + std::chrono::seconds(limits_.deadline_seconds);
    const Clock::duration window = std::chrono::seconds(limits_.slow_seconds);
    // Bytes received by each tick, oldest first; the oldest kept is the newest one at least a window old.
    std::deque<std::pair<Clock::time_point, std::uint64_t>> samples{{start_, 0}};
    std::unique_lock<std::mutex> guard(lock_);
    while (!stop_) {
        wake_.wait_for(guard, kTick);
        if (stop_) break;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            Cut(DeadlineFailureText(endpoint_, limits_));
            break;
        }
        if (limits_.min_bytes_per_second == 0) continue;
        samples.emplace_back(now, received_);
        while (samples.size() >= 2 && samples[1].first <= now - window) samples.pop_front();
        const auto& [then, bytes] = samples.front();
        if (then <= now - window &&
            received_ - bytes <
                limits_.min_bytes_per_second * static_cast<std::uint64_t>(limits_.slow_seconds)) {
            Cut(SlowTransferFailureText(endpoint_, limits_));
            break;
        }
    }
}

}  // namespace common_ketra
