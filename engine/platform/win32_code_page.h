// The code-page port over the system's ANSI code page (CharUpperBuffA, CharLowerBuffA,
// IsDBCSLeadByte), read once when the adapter is made.
#pragma once

#include "engine/platform/code_page.h"

namespace kel {

class Win32CodePage final : public CodePage {
  public:
    Win32CodePage();
    const CodePageCase& CaseRules() override { return rules_; }

  private:
    CodePageCase rules_;
};

}  // namespace kel
