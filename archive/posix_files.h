// The host's counterpart of win32_files: the archive file as a ByteSource and the output folder
// over POSIX calls, so that host programs (the extraction benchmark's extractor, tests on real
// files) run the library's logic on real files. Names are UTF-8; a stored '\' becomes '/'.
// Host build only.
#pragma once

#include <memory>
#include <string>

#include "archive/archive_library.h"
#include "archive/byte_source.h"

namespace kel::archive {

// Opens the archive for reading (positioned reads, so several threads may read at once); throws
// ArchiveError KEL_ERROR_ARCHIVE_NOT_FOUND when it does not exist, KEL_ERROR_CANNOT_OPEN when it
// cannot be opened.
std::unique_ptr<ByteSource> OpenHostArchiveFile(const std::string& path);

// The output folder at `path`. Each file is written as "~kel<process>_<n>.tmp" in its own folder
// and renamed into place by Commit. The read-only attribute clears the file's write permissions;
// the other attributes have no POSIX meaning and are left out.
std::unique_ptr<OutputFolder> OpenHostOutputFolder(const std::string& path);

}  // namespace kel::archive
