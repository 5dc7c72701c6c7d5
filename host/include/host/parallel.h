// Parallel loops of the host's job system: an index range spread over the machine's cores, joined before the
// call returns. The helper threads are started by the first loops and kept, asleep between loops, so that a
// loop costs a wake-up rather than a thread start. Tests can switch every loop to serial execution on the
// calling thread, in index order, so that a failure repeats exactly, and can make loops fail to start.
#pragma once

#include <functional>

#include "host/result.h"
#include "host/types.h"

namespace maxon {

// Runs body(i) once for every i in [from, to), indices handed out one at a time to whichever worker is free
// (the calling thread is one of them); returns when every index has run. An error, with no index run, when
// the loop cannot be started. An exception thrown by the body is rethrown on the calling thread after the
// workers have joined; the indices not yet started then do not run.
Result<void> ParallelFor(cinema::Int64 from, cinema::Int64 to,
                         const std::function<void(cinema::Int64)>& body);

// Runs body(begin, end) over [from, to) cut into consecutive chunks of `chunk` indices (the last one may be
// shorter; a chunk below 1 counts 1), handed out one chunk at a time, one atomic step each, to whichever
// worker is free. At most `workers` workers take part (0: ParallelWorkerCount()). Errors, exceptions and
// serial mode (chunks in order on the calling thread) as for ParallelFor.
Result<void> ParallelForChunks(cinema::Int64 from, cinema::Int64 to, cinema::Int64 chunk,
                               const std::function<void(cinema::Int64, cinema::Int64)>& body,
                               int workers = 0);

// Workers a loop uses at most (the machine's cores, at least 1, or fewer when limited).
int ParallelWorkerCount();
// At most `workers` workers per loop from now on (0: the machine's cores), as on a smaller machine; for
// benchmarks.
void SetParallelWorkerLimit(int workers);

// Serial mode: loops run on the calling thread in index order.
void SetParallelLoopsSerial(bool serial);
bool ParallelLoopsSerial();

// Failure injection: the next `count` loops fail to start.
void FailNextParallelLoops(int count);

}  // namespace maxon
