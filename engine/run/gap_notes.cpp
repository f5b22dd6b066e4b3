// The trace notes of unbuilt parts (see gap_notes.h).
#include "engine/run/gap_notes.h"

namespace kel {

void GapNotes::NotBuilt(std::string_view seam) {
    {
        std::lock_guard guard(lock_);
        if (!noted_.emplace(seam).second) return;
    }
    trace_.Write(std::string(gap_trace::kNotBuilt) + std::string(seam));
}

}  // namespace kel
