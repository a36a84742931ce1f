#pragma once
// Work spread over the processor's cores, for jobs whose items are
// independent: each item writes only its own output, so the result is the
// same whatever the number of threads and whatever order they run in.
#include <cstdint>
#include <functional>

namespace pg {

// How many threads parallelFor uses: the processors this process may use
// (usableCpus, read at the first call), at most 8, at least 1; or what
// setParallelWorkers set.
[[nodiscard]] int parallelWorkers();
// Sets the number of threads (tests compare 1 with several); 0 goes back to
// the processor's count. Answers the previous setting.
int setParallelWorkers(int workers);

// Tests: called on a helper thread woken for a job, before it checks in to
// take part (null: none). A gate that blocks stands for a helper the system
// has not run yet, as on a machine whose other work fills every CPU: the
// job goes on without it. Answers the gate before.
using HelperGate = void (*)(int worker);
HelperGate setHelperGateForTests(HelperGate gate);

// Calls item(i, worker) once for every 0 <= i < count, on up to
// parallelWorkers() threads (the calling thread among them, worker 0). The
// worker number (0 .. parallelWorkers() - 1) tells an item which of the
// caller's per-thread scratch buffers is its own: no two threads run items
// under one number at once. Helpers that have not started by the time the
// calling thread has taken the last item are not waited for (nor used).
// False when an item threw; the items that ran have run.
[[nodiscard]] bool parallelFor(int64_t count, const std::function<void(int64_t, int)>& item);

// Calls row(y) once for every top <= y < bottom, each row writing only its
// own output: in bands of rows over the cores when the rows hold many pixels
// (width each), on the calling thread when they are few (handing out bands
// would cost more than it saves). False when a row threw.
[[nodiscard]] bool parallelRows(int32_t top, int32_t bottom, int64_t width, const std::function<void(int32_t)>& row);

}  // namespace pg
