// The commands that cut and change texts held in variables: "Parse String", "Replace String",
// "Convert Case" and "Extract Path". Portable core: letter case follows the rules of the system's
// ANSI code page (CommandContext::CaseRules, engine/base/code_page_case.h); paths are taken apart
// as texts, the file system is never asked. Every search is linear in the text, so values of any
// size cost time in proportion to their length.
#pragma once

#include <string>
#include <string_view>

#include "engine/base/code_page_case.h"

namespace kel {

class CommandTable;

inline constexpr const char* kParseString = "Parse String";
inline constexpr const char* kReplaceString = "Replace String";
inline constexpr const char* kConvertCase = "Convert Case";
inline constexpr const char* kExtractPath = "Extract Path";

struct ParsedParts {
    std::string first;
    std::string second;
    bool operator==(const ParsedParts&) const = default;
};

// "Parse String" on texts already read: `delimiter` is the delimiter (modes 0, 1) or the count
// (modes 2, 3). With `ignoreCase` the search compares the texts lower-cased by `rules`; the parts
// are cut from `source` as it is.
// Counts the command leaves open, chosen so that a count never reaches outside the text:
//  mode 2, a count below 1 (0, negative): invalid, first part empty, second part the text; a count
//    at or beyond the length: the whole text is the first part.
//  mode 3, a negative count or one at or beyond the length: invalid, both parts empty (a count
//    equal to the length is invalid by the command's own rule).
//  Counts that are not 32-bit integers are invalid.
ParsedParts ParseStringParts(std::string_view source, std::string_view delimiter, int mode,
                             bool trim, bool ignoreCase,
                             const CodePageCase& rules = CodePageCase::Ascii());

// The first, or every non-overlapping, occurrence of `find` replaced, searching from the left;
// with `ignoreCase` letters compare by `rules`. An empty `find` changes nothing.
std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement,
                        bool ignoreCase, bool all,
                        const CodePageCase& rules = CodePageCase::Ascii());

// "Extract Path" part codes 0 to 6; any other code gives the value unchanged. Names end at the
// last backslash or drive colon; a drive is "X:" or "\\server\share". The folder above a folder
// at the root of a drive or share is that root itself. Code 6 collapses pairs of backslashes but
// keeps the two that open a network path.
std::string ExtractPathPart(std::string_view path, int code);

void RegisterStringCommands(CommandTable& table);

}  // namespace kel
