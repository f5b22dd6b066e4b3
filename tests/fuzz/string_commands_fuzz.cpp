// Fuzz target: the string commands' logic over arbitrary parameters. The input is text: the first
// line names the command by its first letter, with flag letters after it (t trim, i ignore case,
// a replace all, w Western code page, d double-byte code page); every later line is one parameter.
//   P source, delimiter or count, mode        ("Parse String")
//   R text, text to find, replacement         ("Replace String")
//   E path, part code                         ("Extract Path")
//   M operation code, operand A, operand B    ("Mathematics")
//   C text                                    ("Convert Case")
//   L path                                    ("Convert Path", long form)
// Besides running without a fault, each result is checked against what must hold for it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/ansi_text.h"
#include "engine/base/code_page_case.h"
#include "engine/base/text_rules.h"
#include "engine/script/convert_path_command.h"
#include "engine/script/string_commands.h"
#include "engine/script/variable_commands.h"
#include "support/memory_file_system.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

kel::CodePageCase MakeRules(bool western, bool doubleByte) {
    kel::CodePageCase rules = kel::CodePageCase::Ascii();
    if (western) {
        for (int b = 0xC0; b <= 0xDE; ++b) {
            if (b == 0xD7) continue;
            rules.upper[b + 32] = static_cast<std::uint8_t>(b);
            rules.lower[b] = static_cast<std::uint8_t>(b + 32);
        }
    }
    if (doubleByte) {
        for (int b = 0x81; b <= 0x9F; ++b) rules.leadByte[b] = true;
        for (int b = 0xE0; b <= 0xFC; ++b) rules.leadByte[b] = true;
    }
    return rules;
}

std::int64_t Number(const std::string& text) { return kel::ParseInt64(text).value_or(0); }

// The plain definition of the replacement, for comparison.
std::string PlainReplace(const std::string& text, const std::string& find,
                         const std::string& replacement, bool all) {
    if (find.empty()) return text;
    std::string result;
    std::size_t done = 0;
    for (std::size_t hit = text.find(find); hit != std::string::npos;
         hit = all ? text.find(find, done) : std::string::npos) {
        result.append(text, done, hit - done).append(replacement);
        done = hit + find.size();
    }
    return result.append(text, done);
}

void ParseString(const std::vector<std::string>& p, bool trim, bool ignoreCase,
                 const kel::CodePageCase& rules) {
    const std::string& source = p[0];
    const std::string& delimiter = p[1];
    const int mode = static_cast<int>(Number(p[2]) % 6);
    const kel::ParsedParts parts =
        kel::ParseStringParts(source, delimiter, mode, trim, ignoreCase, rules);
    if (trim) return;
    const std::size_t cut = parts.first.size();
    if ((mode == 0 || mode == 1) && cut + delimiter.size() + parts.second.size() == source.size() &&
        !delimiter.empty() && cut + delimiter.size() <= source.size()) {
        Check(source.compare(0, cut, parts.first) == 0);
        Check(source.compare(cut + delimiter.size(), std::string::npos, parts.second) == 0);
        if (!ignoreCase) Check(source.compare(cut, delimiter.size(), delimiter) == 0);
    } else if (mode >= 0 && mode <= 3) {
        Check(parts.first + parts.second == source ||
              (parts.first.empty() && parts.second.empty()));
    }
}

void ReplaceString(const std::vector<std::string>& p, bool ignoreCase, bool all,
                   const kel::CodePageCase& rules) {
    const std::string result = kel::ReplaceText(p[0], p[1], p[2], ignoreCase, all, rules);
    if (!ignoreCase) Check(result == PlainReplace(p[0], p[1], p[2], all));
    Check(kel::ReplaceText(p[0], p[1], p[1], false, all) == p[0]);
}

void ExtractPath(const std::vector<std::string>& p) {
    const std::string& path = p[0];
    const int code = static_cast<int>(Number(p[1]) % 9);
    const std::string part = kel::ExtractPathPart(path, code);
    if (code == 0 || code == 2) Check(path.ends_with(part));
    if (code == 3) Check(path.starts_with(part));
    if (code < 0 || code > 6) Check(part == path);
}

void Mathematics(const std::vector<std::string>& p) {
    kel::MathematicsGenerator generator{static_cast<std::int32_t>(Number(p[1])),
                                        static_cast<std::int32_t>(Number(p[2])), 7};
    const std::int64_t code = Number(p[0]) % 20;
    const std::string result = kel::ComputeMathematics(code, p[1], p[2], generator);
    if (code != 12 && !result.empty()) Check(kel::ParseInt64(result).has_value());
    if (code == 12) Check(result.size() <= 1);
}

void ConvertCase(const std::vector<std::string>& p, const kel::CodePageCase& rules) {
    const std::string& text = p[0];
    const std::string upper = kel::CodePageUpper(text, rules);
    const std::string lower = kel::CodePageLower(text, rules);
    Check(upper.size() == text.size() && lower.size() == text.size());
    // Double-byte characters come through as they are.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (rules.leadByte[static_cast<std::uint8_t>(text[i])]) {
            Check(upper.compare(i, 2, text, i, 2) == 0 && lower.compare(i, 2, text, i, 2) == 0);
            ++i;
        }
    }
}

// With only long names in store, the long form differs from the cleaned path in letter case and
// separators alone.
void LongPath(const std::vector<std::string>& p) {
    kel::testing::MemoryFileSystem files;
    files.AddFile("C:\\Program Files\\Tarnwick\\Setup.EXE", "");
    files.AddFile("\\\\Server\\Share\\Data\\Log.txt", "");
    files.ForceFolders("C:\\A\\B\\C");
    const std::string result = kel::LongPathForm(p[0], files);
    std::string cleaned;
    for (char c : p[0])
        if (c != '"') cleaned += c;
    if (!cleaned.empty() && (cleaned.back() == '\\' || cleaned.back() == '/')) cleaned.pop_back();
    if (result == cleaned) return;
    Check(result.size() == cleaned.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        const char a = cleaned[i] == '/' ? '\\' : cleaned[i];
        Check(kel::FoldCase(a) == kel::FoldCase(result[i]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines[0].empty()) return 0;
    const std::string_view head = lines[0];
    auto flag = [&](char letter) { return head.find(letter, 1) != std::string_view::npos; };
    std::vector<std::string> p(lines.begin() + 1, lines.end());
    p.resize(std::max<std::size_t>(p.size(), 3));
    const kel::CodePageCase rules = MakeRules(flag('w'), flag('d'));

    switch (head[0]) {
        case 'P':
            ParseString(p, flag('t'), flag('i'), rules);
            break;
        case 'R':
            ReplaceString(p, flag('i'), flag('a'), rules);
            break;
        case 'E':
            ExtractPath(p);
            break;
        case 'M':
            Mathematics(p);
            break;
        case 'C':
            ConvertCase(p, rules);
            break;
        case 'L':
            LongPath(p);
            break;
        default:
            break;
    }
    return 0;
}
