// The exit code of a program that a worker runs for the script ("Run Program" and its kin),
// written by two sides: the worker when the program ends, and the main thread when the
// program's cancel deadline passes (-314). Whichever settles it first wins, atomically, so the
// watchdog's -314 and the program's own code never mix or overwrite each other: a program that
// ends by itself before its deadline reports its own code even after a cancel, one left behind
// reports -314 even if it ends a moment later. Portable core.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>

namespace kel {

inline constexpr int kCancelledProgramExitCode = -314;

class WorkerExitCode {
  public:
    // True when this call settled the code; false when it was settled already.
    bool Settle(int code) {
        std::int64_t unset = kUnset;
        return value_.compare_exchange_strong(unset, code);
    }
    std::optional<int> Settled() const {
        const std::int64_t value = value_.load();
        if (value == kUnset) return std::nullopt;
        return static_cast<int>(value);
    }

  private:
    // Outside the range of int, so every exit code can be settled.
    static constexpr std::int64_t kUnset = INT64_MIN;
    std::atomic<std::int64_t> value_{kUnset};
};

}  // namespace kel
