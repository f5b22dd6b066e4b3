// The parts of a run this build does not do yet, said in the trace log so that a setup author
// never mistakes an unbuilt part for one that worked. A seam whose subsystem is not built notes
// itself when it is asked for work it would have done (a plug-in statement to run, saved selections
// to load, a dialog file to preload), once per run however often it is asked; a seam that is only
// called to release or reset what was never made stays quiet. Seams may be called from worker
// threads. Portable core.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "engine/run/trace_log.h"

namespace kel {

namespace gap_trace {
inline constexpr const char* kNotBuilt = "      not built: ";
inline constexpr const char* kNoHandler = "      no handler: ";
}  // namespace gap_trace

class GapNotes {
  public:
    explicit GapNotes(TraceLog& trace) : trace_(trace) {}

    // The first time `seam` is named: the line kNotBuilt + seam.
    void NotBuilt(std::string_view seam);

  private:
    TraceLog& trace_;
    std::mutex lock_;
    std::set<std::string, std::less<>> noted_;
};

// The base of every seam that can say that its subsystem is not built. The interpreter hands each
// seam the notes of its run for the length of the run.
class GapNoting {
  public:
    virtual ~GapNoting() = default;

    // Null: the seam stays quiet (outside a run).
    virtual void SetGapNotes(GapNotes* notes) { notes_ = notes; }

  protected:
    void NotBuilt(std::string_view seam) const {
        if (notes_) notes_->NotBuilt(seam);
    }

  private:
    GapNotes* notes_ = nullptr;
};

}  // namespace kel
