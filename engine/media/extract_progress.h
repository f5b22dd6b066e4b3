// The progress report shared by the extraction workers: the percentage of the bytes done, the
// status line ("readme.txt, 42% complete", with the engine's own "% complete" text) and the
// library's progress callback that publishes both through the progress protocol, wakes the
// waiting main thread and answers "stop" once the worker has been asked to terminate.
// Portable core.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run/worker_thread.h"
#include "engine/media/archive_client.h"
#include "engine/platform/clock.h"

namespace kel {

// done × 100 ÷ total + 1, at most 100. A total of 0 (only empty files and folders to write)
// counts as all done: 100.
int ExtractPercent(std::uint64_t done, std::uint64_t total);

// The file name part of `path`, ", ", the percentage and engine message 21.
std::string ExtractProgressText(std::string_view path, int percent);

// The progress callback of a worker's "Extract archive" call. `prefix` goes in front of every
// status line (a title and a CR, or nothing).
using ExtractProgressCallback = decltype(ArchiveExtractCallbacks::progress);
ExtractProgressCallback WorkerProgress(WorkerSignals& worker, Clock& clock, std::string prefix);

}  // namespace kel
