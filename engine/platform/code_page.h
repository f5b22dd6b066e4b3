// Code-page ports: the letter-case facts of the system's ANSI code page, which "Convert Case" and
// the ignore-case searches of the string commands follow, and the widening of 8-bit texts to
// UTF-16 for the trace log. The Win32 adapter (win32_code_page.cpp) asks the system once per byte
// value; Latin1Utf16() widens byte by byte, for tests and hosts without a code page table. The
// file functions' code page is switched through FileApisMode.
#pragma once

#include <string>
#include <string_view>

#include "engine/base/code_page_case.h"

namespace kel {

class CodePage {
  public:
    virtual ~CodePage() = default;

    virtual const CodePageCase& CaseRules() = 0;
};

class Utf16Encoder {
  public:
    virtual ~Utf16Encoder() = default;

    // An 8-bit text of the system code page as UTF-16LE bytes.
    virtual std::string ToUtf16Le(std::string_view text) const = 0;
};

const Utf16Encoder& Latin1Utf16();

// The code page of the process's file functions (SetFileApisToANSI on Windows).
class FileApisMode {
  public:
    virtual ~FileApisMode() = default;

    virtual void UseAnsiCodePage() = 0;
};

}  // namespace kel
