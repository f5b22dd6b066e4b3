// The join of "Apply Changes" and the setup cache (see cache_after_apply.h).
#include "engine/startup/cache_after_apply.h"

#include "engine/vars/variables.h"

namespace kel {
namespace {

constexpr const char* kLastErrorVariable = "LASTERROR";
constexpr const char* kApplyReason = "Apply Changes Action";

}  // namespace

void CacheAfterApply::WriteCacheAfterApply(ApplyResult result, bool install, bool remove) {
    // Install and remove pass straight through; the platform mode is the last one noted, or
    // "Win32" until then.
    Hand({ApplyResultWord(result), install, remove, platformMode_, ""});
}

void CacheAfterApply::RemovedByApply(ApplyResult result, const std::string& platformMode) {
    // The mode is saved, so later WriteCacheAfterApply calls use it as well; this request is
    // always a removal without an install.
    platformMode_ = platformMode;
    Hand({ApplyResultWord(result), false, true, platformMode_, ""});
}

void CacheAfterApply::Hand(const CacheWriteRequest& request) {
    const CacheWriteOutcome outcome = cache_.WriteCacheAfterApply(request);
    // Only an incomplete write touches LASTERROR; a complete one leaves its previous value in
    // place.
    if (!outcome.complete) SetVariable(kLastErrorVariable, outcome.error, kApplyReason);
}

}  // namespace kel
