// Code-page port: the letter-case facts of the system's ANSI code page, which "Convert Case" and
// the ignore-case searches of the string commands follow. The Win32 adapter
// (win32_code_page.cpp) asks the system once per byte value.
#pragma once

#include "engine/base/code_page_case.h"

namespace kel {

class CodePage {
  public:
    virtual ~CodePage() = default;

    virtual const CodePageCase& CaseRules() = 0;
};

}  // namespace kel
