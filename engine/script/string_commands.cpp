// Handlers of "Parse String", "Replace String", "Convert Case" and "Extract Path" (see
// string_commands.h).
#include "engine/script/string_commands.h"

#include "engine/base/ansi_text.h"
#include "engine/base/path_text.h"
#include "engine/base/text_rules.h"
#include "engine/base/text_search.h"
#include "engine/script/command_table.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Every byte up to and including the space counts as blank, so control characters are trimmed. The
// cast keeps bytes from 0x80 up, which are code-page letters, from being read as negative and
// trimmed.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A text made only of blanks moves `begin` to `end` and gives an empty string.
std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsTrimmed(text[begin])) ++begin;
    while (end > begin && IsTrimmed(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// `skip` is the delimiter length in modes 0 and 1 and zero for counts. For example, "a,b" with at
// 1 and skip 1 gives "a" and "b". `at + skip` must not pass the end, or substr throws.
ParsedParts Split(std::string_view source, std::size_t at, std::size_t skip) {
    return {std::string(source.substr(0, at)), std::string(source.substr(at + skip))};
}

// Where `delimiter` occurs first (mode 0) or last (mode 1); npos when it does not or is empty.
std::size_t FindDelimiter(std::string_view source, std::string_view delimiter, bool last,
                          bool ignoreCase, const CodePageCase& rules) {
    // Cut treats npos as "not found", so an empty delimiter leaves the whole text in one part.
    if (delimiter.empty()) return std::string_view::npos;
    if (!ignoreCase) {
        const TextSearch search(delimiter);
        return last ? search.Last(source) : search.First(source);
    }
    // The position found in the lowered copy is used on the original `source` by Cut. This relies
    // on lower-casing keeping every byte in place, as ReplaceText notes.
    const std::string lowered = CodePageLower(source, rules);
    const TextSearch search(CodePageLower(delimiter, rules));
    return last ? search.Last(lowered) : search.First(lowered);
}

// With "a.b.c" and ".", mode 0 gives "a" and "b.c", and mode 1 gives "a.b" and "c". When the
// delimiter is missing, mode 0 puts the whole text first and mode 1 puts it second.
ParsedParts Cut(std::string_view source, std::string_view delimiter, int mode, bool ignoreCase,
                const CodePageCase& rules) {
    const std::size_t length = source.size();
    switch (mode) {
        case 0:
        case 1: {
            const std::size_t at = FindDelimiter(source, delimiter, mode == 1, ignoreCase, rules);
            if (at == std::string_view::npos)
                return mode == 0 ? ParsedParts{std::string(source), ""}
                                 : ParsedParts{"", std::string(source)};
            return Split(source, at, delimiter.size());
        }
        // With "abcdef", count 2 gives "ab" and "cdef". Count 10 is clamped to the length 6 and
        // gives "abcdef" and "".
        case 2: {
            const auto count = ParseInt32(delimiter);
            if (!count || *count < 1) return {"", std::string(source)};
            return Split(source, std::min<std::size_t>(static_cast<std::size_t>(*count), length),
                         0);
        }
        // The count is taken from the end. "abcdef" with count 2 splits at 4 into "abcd" and "ef".
        // Count 0 gives "abcdef" and "", and count 6 gives two empty parts.
        case 3: {
            const auto count = ParseInt32(delimiter);
            if (!count || *count < 0 || static_cast<std::size_t>(*count) >= length) return {};
            return Split(source, length - static_cast<std::size_t>(*count), 0);
        }
        // A mode outside 0 to 3 gives two empty parts.
        default:
            return {};
    }
}

// Where the file name begins: after the last backslash or drive colon.
std::size_t NameStart(std::string_view path) {
    // "C:\dir\a.txt" gives 7 and "C:a.txt" gives 2. A text with neither separator is all name and
    // gives 0.
    const std::size_t at = path.find_last_of("\\:");
    return at == std::string_view::npos ? 0 : at + 1;
}

// The position of the extension's dot inside the file name, npos when it has none.
std::size_t ExtensionDot(std::string_view path) {
    // A dot before the name start belongs to a folder. "C:\x.y\file" has its dot at 4 and its name
    // at 7, so it has no extension.
    const std::size_t dot = path.rfind('.');
    return (dot == std::string_view::npos || dot < NameStart(path)) ? std::string_view::npos : dot;
}

// The separator stays on the folder, so "C:\dir\a.txt" gives "C:\dir\" and a bare name gives "".
std::string FolderBeforeName(std::string_view path) {
    return std::string(path.substr(0, NameStart(path)));
}

// The variable's value as the read-and-written commands see it.
std::string ReadVariablePath(const std::string& name) { return ExpandPath(GetVariable(name)); }

// Parameters: 1 source (path); 2 delimiter or count (path); 3, 4 result variables (raw); 5 mode
// (raw); 6 trim flag (raw); 7 ignore-case flag (raw).
void ParseStringCommand(CommandContext& context) {
    // Both result names are read raw and created before any other parameter is read. An empty name
    // is still passed to CreateResult, but below only non-empty names get a value.
    const std::string firstVariable = context.Raw(3);
    const std::string secondVariable = context.Raw(4);
    context.CreateResult(firstVariable);
    context.CreateResult(secondVariable);
    const std::string source = context.Path(1);
    const std::string delimiter = context.Path(2);
    // ParseStringParts gives two empty parts for a mode outside 0 to 3.
    const int mode = IntegerOrError(context.Raw(5));
    const ParsedParts parts = ParseStringParts(source, delimiter, mode, IsTrueText(context.Raw(6)),
                                               IsTrueText(context.Raw(7)), context.CaseRules());
    // A part whose variable name is empty is dropped.
    if (!firstVariable.empty()) context.SetResult(firstVariable, parts.first);
    if (!secondVariable.empty()) context.SetResult(secondVariable, parts.second);
}

// Parameters: 1 variable (variable name); 2 text to find, 3 replacement (expanded); 4 ignore-case
// flag, 5 replace-all flag (raw).
void ReplaceStringCommand(CommandContext& context) {
    const std::string variable = context.VariableName(1);
    // The value, the find text and the replacement are all put into the same newline form, so a
    // newline in the find text can match one held in the value. The result is stored in that form.
    const std::string value = NewlinesToMarker(ReadVariablePath(variable));
    const std::string find = NewlinesToMarker(context.Expanded(2));
    const std::string replacement = NewlinesToMarker(context.Expanded(3));
    context.SetResult(variable, ReplaceText(value, find, replacement, IsTrueText(context.Raw(4)),
                                            IsTrueText(context.Raw(5)), context.CaseRules()));
}

// Parameters: 1 variable (variable name); 2 upper-case flag (raw).
void ConvertCaseCommand(CommandContext& context) {
    const std::string variable = context.VariableName(1);
    const std::string value = ReadVariablePath(variable);
    const CodePageCase& rules = context.CaseRules();
    // A true flag upper-cases and any other flag text lower-cases, both by the code page's letter
    // rules.
    context.SetResult(variable, IsTrueText(context.Raw(2)) ? CodePageUpper(value, rules)
                                                           : CodePageLower(value, rules));
}

// Parameters: 1 variable (variable name); 2 part code (raw integer).
void ExtractPathCommand(CommandContext& context) {
    const std::string variable = context.VariableName(1);
    const int code = IntegerOrError(context.Raw(2));
    // A code outside 0 to 6 writes the value back unchanged.
    context.SetResult(variable, ExtractPathPart(ReadVariablePath(variable), code));
}

}  // namespace

ParsedParts ParseStringParts(std::string_view source, std::string_view delimiter, int mode,
                             bool trim, bool ignoreCase, const CodePageCase& rules) {
    // Trimming happens only after the cut, so blanks take part in the delimiter search. "a , b"
    // with "," and trim gives "a" and "b".
    ParsedParts parts = Cut(source, delimiter, mode, ignoreCase, rules);
    if (trim) {
        parts.first = Trim(parts.first);
        parts.second = Trim(parts.second);
    }
    return parts;
}

std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement,
                        bool ignoreCase, bool all, const CodePageCase& rules) {
    if (find.empty()) return std::string(text);
    // Lower-casing keeps every byte in its place, so positions found in the copy hold in `text`.
    const std::string lowered = ignoreCase ? CodePageLower(text, rules) : std::string();
    const std::string_view haystack = ignoreCase ? std::string_view(lowered) : text;
    const TextSearch search(ignoreCase ? CodePageLower(find, rules) : std::string(find));

    std::string result;
    std::size_t done = 0;
    // With `all`, each search starts at `done`, the end of the previous hit, so hits never
    // overlap. "aaa" with "aa" replaced by "X" gives "Xa". Without `all`, the loop runs at most
    // once.
    for (std::size_t hit = search.First(haystack); hit != std::string_view::npos;
         hit = all ? search.First(haystack, done) : std::string_view::npos) {
        if (result.empty()) result.reserve(text.size());
        result.append(text.substr(done, hit - done)).append(replacement);
        done = hit + find.size();
    }
    // `done` stays 0 only when nothing was found, because `find` is non-empty and every hit moves
    // `done` past it. The input then comes back unchanged, with no copy built from pieces.
    if (done == 0) return std::string(text);
    // The text after the last hit is kept as it is.
    result.append(text.substr(done));
    return result;
}

// For "C:\a\b\f.txt", codes 0 to 3 give "f.txt", "f", "txt" and "C:\a\b\".
std::string ExtractPathPart(std::string_view path, int code) {
    switch (code) {
        case 0:
            return std::string(path.substr(NameStart(path)));
        case 1: {
            const std::size_t dot = ExtensionDot(path);
            const std::size_t start = NameStart(path);
            // Without a dot, the length is npos and substr keeps the rest of the name.
            return std::string(
                path.substr(start, dot == std::string_view::npos ? dot : dot - start));
        }
        case 2: {
            const std::size_t dot = ExtensionDot(path);
            return dot == std::string_view::npos ? std::string()
                                                 : std::string(path.substr(dot + 1));
        }
        case 3:
            return FolderBeforeName(path);
        case 4: {
            // The folder above; a folder at the root of a drive or share has none above it and
            // stays itself.
            const std::string folder = FolderBeforeName(path);
            // For "C:\a\b\f.txt", the folder is "C:\a\b\" and the drive with its backslash is
            // "C:\". Stripping the backslash gives "C:\a\b", whose folder is "C:\a\". For
            // "C:\f.txt", the folder equals the drive and is returned as is.
            const std::string drive = WithTrailingBackslash(DrivePart(path));
            if (folder.empty() || folder == drive) return folder;
            std::string_view inner(folder);
            // `folder` is non-empty here, so back() has a character to read.
            if (inner.back() == '\\') inner.remove_suffix(1);
            return WithTrailingBackslash(FolderBeforeName(inner));
        }
        case 5:
            return WithTrailingBackslash(DrivePart(path));
        case 6:
            return CollapseBackslashPairs(path);
        default:
            return std::string(path);
    }
}

void RegisterStringCommands(CommandTable& table) {
    table.Add(kParseString, ParseStringCommand);
    table.Add(kReplaceString, ReplaceStringCommand);
    table.Add(kConvertCase, ConvertCaseCommand);
    table.Add(kExtractPath, ExtractPathCommand);
}

}  // namespace kel
