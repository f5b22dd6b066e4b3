// The seam through which "Apply Changes" hands a finished installer run to the setup cache. After
// an install (or an advertisement) the cache folder receives the engine, its companion files and
// the state of this run, and the product's uninstall entry and cache registration are written, so
// that a later start of the cached engine runs in maintenance mode. After a removal the cache
// folder and those registry entries go. The setup cache (engine/startup/setup_cache_writer.h)
// fills this interface; until it takes part nothing is written. Portable core.
#pragma once

#include <string>
#include <string_view>

namespace kel {

inline constexpr std::string_view kApplyComplete = "COMPLETE";
inline constexpr std::string_view kApplyReboot = "REBOOT";

// What "Apply Changes" knows when its installer run has ended.
struct CacheWriteRequest {
    // The statement's result word; only "COMPLETE" and "REBOOT" change the cache.
    std::string result;
    // The statement's parameters 3 (install) and 4 (uninstall) by the truth rule. Neither set is
    // an advertisement.
    bool install = false;
    bool uninstall = false;
    // The run's platform mode, stored with the selections.
    std::string platformMode = "Win32";
    // The database "Transform Instance" put in the place of the one beside the engine; empty for
    // that one.
    std::string replacementDatabase;
};

struct CacheWriteOutcome {
    // False when a file of the cache could not be written; the uninstall entry and the cache
    // registration were then left as they were, so they never point at an incomplete cache.
    bool complete = true;
    // For the statement's LASTERROR when not complete: which file, which step.
    std::string error;
};

class SetupCacheSeam {
  public:
    virtual ~SetupCacheSeam() = default;

    // Called once the installer run of "Apply Changes" has ended, whatever its result. A product
    // version text whose fields are not numbers raises the script error (ScriptError) before
    // anything is written.
    virtual CacheWriteOutcome WriteCacheAfterApply(const CacheWriteRequest& /*request*/) {
        return {};
    }
};

}  // namespace kel
