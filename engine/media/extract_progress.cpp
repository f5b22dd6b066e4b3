// The extraction workers' progress report (see extract_progress.h).
#include "engine/media/extract_progress.h"

#include <limits>

#include "engine/base/path_text.h"
#include "engine/run/progress_protocol.h"
#include "engine/script/engine_messages.h"

namespace kel {
namespace {

constexpr int kFullPercent = 100;

}  // namespace

int ExtractPercent(std::uint64_t done, std::uint64_t total) {
    // A done count at or past total also gives 100.
    if (total == 0 || done >= total) return kFullPercent;
    // done < total here; scale the divisor instead of overflowing the product.
    const std::uint64_t share = done <= std::numeric_limits<std::uint64_t>::max() / kFullPercent
                                    ? done * kFullPercent / total
                                    : done / (total / kFullPercent);
    // The +1 shows at least 1 as soon as work starts. For example, 0 of 200 gives 1, 50 of 200
    // gives 26, and 199 of 200 gives 99 + 1 = 100.
    return share + 1 >= kFullPercent ? kFullPercent : static_cast<int>(share + 1);
}

std::string ExtractProgressText(std::string_view path, int percent) {
    return FileNameOf(path) + ", " + std::to_string(percent) +
           Messages().Get(EngineMessages::kPercentComplete);
}

ExtractProgressCallback WorkerProgress(WorkerSignals& worker, Clock& clock, std::string prefix) {
    // The worker and the clock are captured by reference and must outlive the callback, while the
    // prefix is moved into it.
    return [&worker, &clock, prefix = std::move(prefix)](const std::string& path,
                                                         std::uint64_t done, std::uint64_t total) {
        const int percent = ExtractPercent(done, total);
        PublishProgress(clock, prefix + ExtractProgressText(path, percent), 0, kFullPercent,
                        percent);
        worker.Wake();
        // The callback answers true to go on and false once termination has been asked for.
        return !worker.TerminateRequested();
    };
}

}  // namespace kel
