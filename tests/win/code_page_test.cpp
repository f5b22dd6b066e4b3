// The code-page port against the system's own case mapping under Wine: every byte value converts
// as CharUpperBuffA and CharLowerBuffA convert it, and in the Western code page the accented
// letters map.
#include <gtest/gtest.h>
#include <windows.h>

#include "engine/base/code_page_case.h"
#include "engine/platform/win32_code_page.h"

namespace kel {
namespace {

TEST(Win32CodePage, EveryByteMapsAsTheSystemMapsIt) {
    Win32CodePage codePage;
    const CodePageCase& rules = codePage.CaseRules();
    for (int b = 0; b < 256; ++b) {
        if (IsDBCSLeadByte(static_cast<BYTE>(b))) continue;  // no character on its own
        const std::string byte(1, static_cast<char>(b));
        std::string upper = byte;
        std::string lower = byte;
        CharUpperBuffA(upper.data(), 1);
        CharLowerBuffA(lower.data(), 1);
        EXPECT_EQ(CodePageUpper(byte, rules), upper) << "byte " << b;
        EXPECT_EQ(CodePageLower(byte, rules), lower) << "byte " << b;
    }
}

TEST(Win32CodePage, WesternTextMapsAsTheSystemMapsIt) {
    Win32CodePage codePage;
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The test prefix runs in the Western code page; these letters are facts of that one only.
    ASSERT_EQ(GetACP(), 1252u);
    std::string upper = all;
    std::string lower = all;
    CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
    EXPECT_EQ(CodePageUpper(all, codePage.CaseRules()), upper);
    EXPECT_EQ(CodePageLower(all, codePage.CaseRules()), lower);
    EXPECT_EQ(CodePageUpper("\xE9t\xE9", codePage.CaseRules()), "\xC9T\xC9");
    EXPECT_EQ(CodePageLower("\xC0\xC4", codePage.CaseRules()), "\xE0\xE4");
}

}  // namespace
}  // namespace kel
