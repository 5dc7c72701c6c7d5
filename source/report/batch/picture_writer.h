// The batch run's pictures written beside its work: each picture queued as a copy and saved by a few
// threads of the writer while the batch goes on; Finish waits for them and settles, in the order they were
// queued, the checks that a picture was written. Several threads may save at once, each into its own log.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/bitmap.h"
#include "report/test_log.h"

namespace cinema {

// Threads that save the queued pictures.
inline constexpr int kPictureWriterJobs = 4;
// Bytes of pixels queued at most; a picture queued beyond them waits until the jobs have caught up.
inline constexpr std::size_t kPictureWriterQueuedBytes = std::size_t(256) << 20;

class PictureWriter {
public:
    // Starts `jobs` threads; with none (or none that could be started) each picture is saved at once.
    // `queued_bytes` bounds the pixels waiting (one picture always goes in).
    explicit PictureWriter(int jobs = kPictureWriterJobs,
                           std::size_t queued_bytes = kPictureWriterQueuedBytes);
    ~PictureWriter();  // finishes, then ends and joins its threads
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    // Queues a copy of `picture` to be saved through SavePng as `file`. With a log, the check "<label>" takes
    // its line now, passed; Finish turns it into a failure when the picture was not written, the reason in
    // parentheses after the label. A null picture, or one that cannot be copied, queues nothing and fails
    // the check at once.
    void Save(const BaseBitmap* picture, std::filesystem::path file, TestLog* log = nullptr,
              const std::string& label = std::string());

    // Waits until every queued picture is written or has failed, then settles their checks; the writer
    // takes more pictures afterwards. Called once no thread saves any more.
    void Finish();

private:
    struct Queue;
    // Whether a queued picture was written, and why not.
    struct Outcome {
        bool written = false;
        std::string why;
    };
    struct Check {
        TestLog* log;
        std::size_t line;
        std::shared_ptr<Outcome> outcome;
    };
    std::unique_ptr<Queue> queue_;
    std::vector<std::thread> threads_;
    std::mutex checks_lock_;
    std::vector<Check> checks_;
};

}  // namespace cinema
