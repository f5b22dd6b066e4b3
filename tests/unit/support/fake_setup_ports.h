// The ports of the setup cache over the system doubles of fake_system.h and a test's file system.
#pragma once

#include "engine/startup/setup_bootstrap.h"
#include "support/fake_system.h"

namespace kel::testing {

inline SetupPorts SetupPortsOf(FakeSystem& system, FileSystem& files) {
    return {files,        system.registry,  system.shellFolders,
            system.facts, system.installer, system.views};
}

}  // namespace kel::testing
