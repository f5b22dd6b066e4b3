// The code-page ports over the system's ANSI code page: the letter cases (CharUpperBuffA,
// CharLowerBuffA, IsDBCSLeadByte, read once when the adapter is made) and the widening to UTF-16.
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

class Win32FileApisMode final : public FileApisMode {
  public:
    void UseAnsiCodePage() override;
};

// 8-bit texts of the ANSI code page as UTF-16LE bytes.
class Win32AnsiUtf16 final : public Utf16Encoder {
  public:
    std::string ToUtf16Le(std::string_view text) const override;
};

}  // namespace kel
