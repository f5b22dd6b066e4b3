// The installer-database port over msi.dll: the library is loaded from the system folder by its
// full path and its functions bound by name once per process; a missing library or function is
// an InstallerDatabaseError ("Library not found", "Function not found: ..."), like every failed
// call. Databases are opened transacted; summary information edits are persisted at Commit,
// before the database itself is committed. Every MSIHANDLE is owned by a UniqueMsiHandle.
#pragma once

#include "engine/platform/installer_database.h"

namespace kel {

class Win32InstallerDatabases final : public InstallerDatabases {
  public:
    std::unique_ptr<InstallerDatabase> OpenForEdit(const std::string& path) override;
};

}  // namespace kel
