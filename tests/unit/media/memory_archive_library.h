// The archive library's four functions over the real 7z reader (kel_archive_core), with the
// archives read from and the files written into a MemoryFileSystem: what the engine's media code
// sees of kel.lib, in host tests. The library's C interface carries no context, so the file
// system is installed for the calling test with UseMemoryArchiveFiles.
#pragma once

#include "engine/media/archive_client.h"
#include "support/function_archive_library.h"
#include "support/memory_file_system.h"

namespace kel::testing {

// Installs `files` as where the library reads and writes (null: none, every call fails).
void UseMemoryArchiveFiles(MemoryFileSystem* files);

FunctionArchiveLibrary MemoryArchivePorts();

}  // namespace kel::testing
