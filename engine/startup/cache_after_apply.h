// The join of "Apply Changes" and the setup cache: after an install the cache is written, after a
// removal it goes, and a cache that could not be written completely leaves its reason in
// LASTERROR (the statement's result word stays the installer's). Portable core.
#pragma once

#include <string>

#include "engine/installer/apply_changes.h"
#include "engine/run/setup_cache_seam.h"

namespace kel {

class CacheAfterApply final : public ApplySeam {
  public:
    explicit CacheAfterApply(SetupCacheSeam& cache) : cache_(cache) {}

    void NotePlatformMode(const std::string& platformMode) override {
        platformMode_ = platformMode;
    }
    void WriteCacheAfterApply(ApplyResult result, bool install, bool remove) override;
    void RemovedByApply(ApplyResult result, const std::string& platformMode) override;

  private:
    void Hand(const CacheWriteRequest& request);

    SetupCacheSeam& cache_;
    std::string platformMode_ = "Win32";
};

}  // namespace kel
