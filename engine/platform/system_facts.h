// System-facts port: what the engine asks about the system and the user it runs as. The adapter
// (win32_system_facts.cpp) answers from the version information and the process token.
#pragma once

namespace kel {

class SystemFacts {
  public:
    virtual ~SystemFacts() = default;

    // True on the Windows NT family, false on the Windows 9x family.
    virtual bool IsNtFamily() = 0;
    // True when the user has administrator rights: a member of the Administrators group whose
    // token enables that group; on Windows Vista and later the token must also be elevated.
    virtual bool IsAdministrator() = 0;
};

}  // namespace kel
