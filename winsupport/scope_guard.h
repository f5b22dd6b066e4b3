// ScopeGuard runs a clean-up at the end of its scope unless dismissed: for the steps that own no
// handle (a registered class, a changed current folder, a half-written file to remove).
#pragma once

#include <utility>

namespace kel {

template <typename F>
class ScopeGuard {
  public:
    explicit ScopeGuard(F cleanup) : cleanup_(std::move(cleanup)) {}
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard() {
        if (active_) cleanup_();
    }
    void Dismiss() { active_ = false; }

  private:
    F cleanup_;
    bool active_ = true;
};

}  // namespace kel
