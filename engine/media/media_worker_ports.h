// What the media workers reach of the system: the archive library, files, the clock for the
// progress heartbeat and the 64-bit file-system view of their own thread. Portable core.
#pragma once

#include "engine/media/archive_client.h"
#include "engine/platform/clock.h"
#include "engine/platform/file_system.h"
#include "engine/script/run_seams.h"

namespace kel {

struct MediaWorkerPorts {
    const ArchivePorts& archives;
    FileSystem& files;
    Clock& clock;
    PlatformViews& views;
};

}  // namespace kel
