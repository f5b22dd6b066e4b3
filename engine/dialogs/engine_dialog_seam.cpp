// The dialog seam of a real run (see engine_dialog_seam.h).
#include "engine/dialogs/engine_dialog_seam.h"

#include "engine/run/progress_protocol.h"

namespace kel {

// The interpreter is no worker: its publication leaves the workers' heartbeat alone.
void EngineDialogSeam::PublishProgress(const std::string& text, int minimum, int maximum,
                                       int position) {
    WriteProgress(text, minimum, maximum, position);
}

bool EngineDialogSeam::RefreshProgress(const std::string& text, bool reportCancel, int minimum,
                                       int maximum, std::int64_t position) {
    return refresher_.RefreshProgress(text, reportCancel, minimum, maximum, position);
}

}  // namespace kel
