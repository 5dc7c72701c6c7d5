/*
 * Copies each picture on the caller's thread and hands the copy to worker threads through one
 * locked queue bounded by bytes. A check is logged as passed when its picture is queued, and its
 * outcome is shared between the queue item and the check list. Finish waits until nothing is
 * queued or being saved, then rewrites the lines whose outcome is a failure. Logs are held by
 * plain pointer, so they must still exist when Finish runs, which the destructor also calls.
 */
#include "report/batch/picture_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "report/batch/progress_log.h"

namespace cinema {

namespace {

// Saved pictures kept for the next copies, so that copying a picture seldom touches fresh memory.
constexpr std::size_t kSparePictures = 6;

// Save adds this size and Work subtracts it, so both must measure a picture the same way.
std::size_t PixelBytes(const BaseBitmap& picture) {
    return picture.RgbBytes().size() + picture.AlphaBytes().size();
}

}  // namespace

// State shared by the savers, the jobs and Finish. Everything here is read and changed under lock,
// and the one condition variable announces each kind of change.
struct PictureWriter::Queue {
    struct Item {
        std::unique_ptr<BaseBitmap> picture;
        std::filesystem::path file;
        std::shared_ptr<Outcome> outcome;
    };

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Item> items;
    std::vector<std::unique_ptr<BaseBitmap>> spare;
    // Counts pictures still being saved as well as those waiting, since a job subtracts its bytes
    // only after saving.
    std::size_t queued_bytes = 0;
    std::size_t queued_limit = 0;
    std::size_t busy = 0;  // items taken by a job and not yet saved
    int jobs = 0;
    bool closed = false;

    // A job's loop: saves items until the queue is closed and empty.
    void Work() {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [this] { return closed || !items.empty(); });
            // An empty queue gets past the wait only when it is closed, so items queued before
            // closing are still saved.
            if (items.empty()) break;
            Item item = std::move(items.front());
            items.pop_front();
            ++busy;
            guard.unlock();
            Outcome& outcome = *item.outcome;
            try {
                outcome.written = SavePng(item.picture.get(), item.file, &outcome.why);
            } catch (const std::exception& e) {
                outcome = {false, e.what()};  // a picture that cannot be encoded counts as not written
            } catch (...) {
                outcome = {false, "the picture could not be encoded"};
            }
            // Measured before the picture can move into spare, where another thread may take it
            // and overwrite it.
            const std::size_t bytes = PixelBytes(*item.picture);
            guard.lock();
            if (spare.size() < kSparePictures) spare.push_back(std::move(item.picture));
            queued_bytes -= bytes;
            --busy;
            // Wakes all waiters, because savers waiting for room, idle jobs and Finish share this
            // condition; waking just one could pick a thread that cannot go on.
            changed.notify_all();
        }
        --jobs;
        changed.notify_all();
    }
};

PictureWriter::PictureWriter(int jobs, std::size_t queued_bytes) : queue_(std::make_unique<Queue>()) {
    queue_->queued_limit = queued_bytes;
    for (int i = 0; i < jobs; ++i) {
        // Holding the lock across the start keeps the new job from entering its loop before it has
        // been counted.
        std::lock_guard guard(queue_->lock);
        try {
            threads_.emplace_back([queue = queue_.get()] { queue->Work(); });
        } catch (const std::system_error&) {
            break;  // the threads started so far do the work
        }
        ++queue_->jobs;
    }
}

PictureWriter::~PictureWriter() {
    Finish();
    {
        std::lock_guard guard(queue_->lock);
        queue_->closed = true;
        queue_->changed.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
}

void PictureWriter::Save(const BaseBitmap* picture, std::filesystem::path file, TestLog* log,
                         const std::string& label) {
    std::unique_ptr<BaseBitmap> copy;
    if (picture != nullptr && picture->GetBw() > 0) {
        {
            // The lock covers only taking a spare; the pixel copy below runs outside it, so jobs
            // and other savers are not held up.
            std::lock_guard guard(queue_->lock);
            if (!queue_->spare.empty()) {
                copy = std::move(queue_->spare.back());
                queue_->spare.pop_back();
            }
        }
        try {
            if (copy) {
                *copy = *picture;  // into the spare's pixels where they are large enough
            } else {
                copy = std::make_unique<BaseBitmap>(*picture);
            }
        } catch (const std::bad_alloc&) {
            copy.reset();
        }
    }
    if (!copy) {
        if (log)
            log->Check(false, label + (picture ? " (out of memory for a copy of the picture)"
                                               : " (there is no picture)"));
        return;
    }
    auto outcome = std::make_shared<Outcome>();
    if (log) {
        {
            std::lock_guard guard(checks_lock_);
            // The log's length before the check is appended is where its line will start, which
            // lets Finish find it later.
            checks_.push_back({log, log->text.size(), outcome});
        }
        log->Check(true, label);
    }
    std::unique_lock guard(queue_->lock);
    // Without jobs nobody would empty the queue, so the picture is saved on the calling thread,
    // outside the lock.
    if (queue_->jobs == 0) {
        guard.unlock();
        outcome->written = SavePng(copy.get(), file, &outcome->why);
        return;
    }
    const std::size_t bytes = PixelBytes(*copy);
    queue_->changed.wait(guard, [&] {
        // An empty queue takes a picture of any size, or one above the limit would wait forever.
        // With a 256 MiB limit and 200 queued, a 50 MiB picture enters at once, while a 60 MiB one
        // waits.
        return queue_->queued_bytes == 0 || queue_->queued_bytes + bytes <= queue_->queued_limit;
    });
    queue_->queued_bytes += bytes;
    queue_->items.push_back({std::move(copy), std::move(file), outcome});
    queue_->changed.notify_all();
}

void PictureWriter::Finish() {
    {
        std::unique_lock guard(queue_->lock);
        queue_->changed.wait(
            guard, [this] { return (queue_->items.empty() || queue_->jobs == 0) && queue_->busy == 0; });
    }
    std::lock_guard guard(checks_lock_);
    // From the last line back: a reason put into a line leaves the places of the lines before it as they are.
    for (auto check = checks_.rbegin(); check != checks_.rend(); ++check) {
        if (check->outcome->written) continue;
        std::string& text = check->log->text;
        const auto line = static_cast<std::ptrdiff_t>(check->line);
        // Overwrites the four-letter verdict in place, so the line keeps its length; only the
        // reason inserted before its line end moves later text.
        std::copy_n("FAIL", 4, text.begin() + line);
        if (!check->outcome->why.empty())
            text.insert(text.find('\n', check->line), " (" + check->outcome->why + ")");
        ++check->log->failures;
    }
    // Settled checks are dropped so that a later Finish does not count their failures again.
    checks_.clear();
}

}  // namespace cinema
