// Parsing the text form of a dialog file (see form_text.h and FORM-FORMAT.md). A recursive
// descent over the characters, one line counter, nesting bounded as in the stream itself. The
// first syntax error ends the parse: later messages would only follow from it.
#include <charconv>
#include <stdexcept>

#include "engine/base/ansi_text.h"
#include "tools/dfmc/form_float.h"
#include "tools/dfmc/form_text.h"

namespace kel::tools {
namespace {

// Carries the line at which parsing stopped. Fail throws it with the current line; Component
// throws it with its own start line. ParseFormText turns the first one into the only diagnostic.
class SyntaxError : public std::runtime_error {
  public:
    SyntaxError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
    int line;
};

bool IsIdentifierStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || IsDigit(c); }
// Gives the value 0 to 15 of a hex digit in either case, or -1 for anything else, so HexBytes can
// test both digits of a pair with one check.
int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads through a view of the text, so the text must outlive the parser. Each reader skips blanks
// and comments before it looks, so callers need not. Every error throws, so no reader returns a
// failure for its caller to check.
class FormTextParser {
  public:
    explicit FormTextParser(std::string_view text) : text_(text) {}

    ParsedForm Parse() {
        // The header starts as FormResourceHeader{} and is dropped only by "resource none", so a
        // stream without a resource line still gets a header.
        ParsedForm parsed;
        SkipBlank();
        parsed.stream.header = FormResourceHeader{};
        bool headerNamed = false;
        if (PeekWord() == "resource") {
            Word();
            if (PeekWord() == "none") {
                Word();
                parsed.stream.header.reset();
            } else {
                parsed.stream.header->name = Name("a resource name");
                headerNamed = true;
                if (PeekWord() == "flags") {
                    Word();
                    parsed.stream.header->memoryFlags =
                        static_cast<std::uint16_t>(Unsigned(0xFFFF, "the memory flags"));
                }
            }
        }
        // The root is read at depth 0 and fills the top of the line tree.
        parsed.stream.root = Component(0, parsed.lines);
        // Without an explicit name, the header takes the root's class name in upper case: "object
        // Form1: TForm1" with no resource line gives the name "TFORM1" and the default memory
        // flags. The writer leaves the resource line out in exactly that case.
        if (parsed.stream.header && !headerNamed) {
            parsed.stream.header->name = UpperCase(parsed.stream.root.className);
        }
        SkipBlank();
        // Only blanks and "//" comments may follow the root's "end".
        if (position_ < text_.size()) Fail("text after the form's closing end");
        return parsed;
    }

  private:
    [[noreturn]] void Fail(const std::string& message) const { throw SyntaxError(line_, message); }

    char Peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
    bool AtEnd() const { return position_ >= text_.size(); }

    void SkipBlank() {
        // Only '\n' counts a line, and '\r' is skipped as a blank, so a CRLF ending counts once. A
        // "//" comment stops before its newline so that the next turn counts that line. A lone '/'
        // ends the skip.
        while (!AtEnd()) {
            const char c = text_[position_];
            if (c == '\n') {
                ++line_;
                ++position_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++position_;
            } else if (c == '/' && position_ + 1 < text_.size() && text_[position_ + 1] == '/') {
                while (!AtEnd() && text_[position_] != '\n') ++position_;
            } else {
                break;
            }
        }
    }

    void Expect(char c, const char* where) {
        // Gives, for example, "expected '=' after the property name Caption, found the end".
        SkipBlank();
        if (Peek() != c) {
            Fail(std::string("expected '") + c + "' " + where + (AtEnd() ? ", found the end" : ""));
        }
        ++position_;
    }
    bool Accept(char c) {
        SkipBlank();
        if (Peek() != c) return false;
        ++position_;
        return true;
    }

    // A bare word: identifier characters and dots.
    std::string_view PeekWord() {
        // Consumes nothing. The result is empty when the next character cannot start an
        // identifier, such as a digit or a quote. Dots may follow the first character in any
        // place, so "Font.Name" and "a..b" are each read as one word.
        SkipBlank();
        std::size_t end = position_;
        if (end < text_.size() && IsIdentifierStart(text_[end])) {
            while (end < text_.size() && (IsIdentifierChar(text_[end]) || text_[end] == '.')) ++end;
        }
        return text_.substr(position_, end - position_);
    }
    std::string Word() {
        // Consumes exactly what PeekWord saw, so an empty word leaves the position unchanged.
        const std::string_view word = PeekWord();
        position_ += word.size();
        return std::string(word);
    }

    // A name: a bare word or a quoted string.
    std::string Name(const char* what) {
        // Quoted names allow one byte per character, so 'a'#300 fails. A quoted '' gives an empty
        // name without error, because only the bare-word path checks for emptiness.
        SkipBlank();
        if (Peek() == '\'' || Peek() == '#') {
            const std::u16string units = QuotedUnits();
            std::string name;
            for (const char16_t unit : units) {
                if (unit > 255) Fail(std::string(what) + " with a character above #255");
                name.push_back(static_cast<char>(unit));
            }
            return name;
        }
        std::string word = Word();
        if (word.empty()) Fail(std::string("expected ") + what);
        return word;
    }

    std::uint64_t Unsigned(std::uint64_t limit, const char* what) {
        // Reads digits only, with no sign. from_chars reports a value beyond 64 bits as an error,
        // and the limit is checked after that: "70000" against 0xFFFF fails with "expected the
        // memory flags (0 to 65535)".
        SkipBlank();
        const std::size_t start = position_;
        while (IsDigit(Peek())) ++position_;
        std::uint64_t value = 0;
        const auto result = std::from_chars(text_.data() + start, text_.data() + position_, value);
        if (start == position_ || result.ec != std::errc() || value > limit) {
            Fail(std::string("expected ") + what + " (0 to " + std::to_string(limit) + ")");
        }
        return value;
    }

    // Quoted pieces and #nnn codes, joined by "+" across lines.
    std::u16string QuotedUnits() {
        // Inside quotes a doubled quote stands for one, and a single quote ends the piece. A piece
        // cannot run past a line end. Bytes go through unsigned char, so byte 200 becomes unit
        // 200, and #nnn allows codes up to 65535.
        std::u16string units;
        SkipBlank();
        for (;;) {
            if (Peek() == '\'') {
                ++position_;
                for (;;) {
                    if (AtEnd() || Peek() == '\n' || Peek() == '\r') {
                        Fail("a string without its closing quote");
                    }
                    const char c = text_[position_++];
                    if (c == '\'') {
                        if (Peek() != '\'') break;
                        ++position_;
                    }
                    units.push_back(static_cast<unsigned char>(c));
                }
            } else if (Peek() == '#') {
                ++position_;
                units.push_back(static_cast<char16_t>(Unsigned(0xFFFF, "a character code")));
            } else {
                break;
            }
            // Pieces join when they touch ('a'#13'b') or across a "+", usually at a line end.
            if (Peek() == '\'' || Peek() == '#') continue;
            // If no '+' follows, the position and line are restored. This leaves the blanks for
            // the caller to count again, and it keeps a following ':' suffix valid only when it
            // touches the string. Suffix does not skip blanks.
            const std::size_t save = position_;
            const int saveLine = line_;
            SkipBlank();
            if (Peek() != '+') {
                position_ = save;
                line_ = saveLine;
                break;
            }
            ++position_;
            SkipBlank();
            // After '+' another quoted piece or #code must follow, which may be on the next line.
            if (Peek() != '\'' && Peek() != '#') Fail("'+' without a string after it");
        }
        return units;
    }

    // ":suffix" after a value, or empty.
    std::string Suffix() {
        // The suffix must touch the value with no blanks between them, so "1 :int8" leaves ":int8"
        // unread and the caller fails on it.
        if (Peek() != ':') return {};
        ++position_;
        std::string word = Word();
        if (word.empty()) Fail("expected a kind after ':'");
        return word;
    }

    FormValue StringValue() {
        // The kind is wide when the suffix is ":wide" or when any unit is above 255. Otherwise the
        // text becomes bytes. With no suffix, up to 255 bytes is a short string and more is a long
        // one, so 300 characters without a suffix become kLString. This matches the writer's
        // default.
        const std::u16string units = QuotedUnits();
        const std::string suffix = Suffix();
        bool needsWide = false;
        for (const char16_t unit : units) needsWide = needsWide || unit > 255;
        if (suffix == "wide" || (suffix.empty() && needsWide)) {
            FormValue value = MakeValue(ValueKind::kWString);
            value.wide = units;
            return value;
        }
        if (needsWide) Fail("a character above #255 in a string that is not wide");
        // Every unit is at most 255 here, so each narrows to its own byte.
        std::string bytes(units.begin(), units.end());
        if (suffix.empty()) {
            const ValueKind kind = bytes.size() <= 255 ? ValueKind::kString : ValueKind::kLString;
            return MakeBytes(kind, std::move(bytes));
        }
        if (suffix == "short") {
            if (bytes.size() > 255) Fail("a short string longer than 255 characters");
            return MakeBytes(ValueKind::kString, std::move(bytes));
        }
        if (suffix == "long") return MakeBytes(ValueKind::kLString, std::move(bytes));
        if (suffix == "utf8") return MakeBytes(ValueKind::kUtf8String, std::move(bytes));
        Fail("unknown string kind ':" + suffix + "' (short, long, wide or utf8)");
    }

    FormValue NumberValue() {
        // Collects a sign, digits, dots and 'e'/'E', with a sign allowed right after an exponent
        // letter. Any dot or exponent marks a float. The shape is not checked here: "1.2.3" is
        // collected whole and then rejected by FloatBytes.
        const std::size_t start = position_;
        if (Peek() == '-') ++position_;
        bool isFloat = false;
        while (!AtEnd()) {
            const char c = Peek();
            if (IsDigit(c)) {
                ++position_;
            } else if (c == '.' || c == 'e' || c == 'E') {
                isFloat = true;
                ++position_;
                if ((c == 'e' || c == 'E') && (Peek() == '-' || Peek() == '+')) ++position_;
            } else {
                break;
            }
        }
        const std::string_view number = text_.substr(start, position_ - start);
        const std::string suffix = Suffix();
        // ":currency" takes both integer and decimal text, so "1.5:currency" stores the scaled
        // integer 15000.
        if (suffix == "currency") {
            const auto scaled = ParseCurrency(number);
            if (!scaled) Fail("'" + std::string(number) + "' is no currency value");
            return MakeInteger(*scaled, ValueKind::kCurrency);
        }
        // A float kind suffix makes a float of text with no dot, so "3:double" is a double. Float
        // text without a suffix is extended.
        if (isFloat || FloatKindFromName(suffix)) {
            ValueKind kind = ValueKind::kExtended;
            if (!suffix.empty()) {
                const auto named = FloatKindFromName(suffix);
                if (!named) Fail("unknown float kind ':" + suffix + "'");
                kind = *named;
            }
            const auto bytes = FloatBytes(number, kind);
            if (!bytes)
                Fail("'" + std::string(number) + "' is no " + FloatKindName(kind) + " value");
            return MakeBytes(kind, *bytes);
        }
        std::int64_t integer = 0;
        // from_chars must consume the whole text. A lone "-" fails, as does a value beyond the
        // 64-bit range.
        const auto result = std::from_chars(number.data(), number.data() + number.size(), integer);
        if (number.empty() || result.ec != std::errc() ||
            result.ptr != number.data() + number.size()) {
            Fail("'" + std::string(number) + "' is no integer");
        }
        // The default kind is the smallest kind that holds the value, and a suffix may name a
        // wider one.
        ValueKind kind = SmallestIntegerKind(integer);
        if (suffix == "int8")
            kind = ValueKind::kInt8;
        else if (suffix == "int16")
            kind = ValueKind::kInt16;
        else if (suffix == "int32")
            kind = ValueKind::kInt32;
        else if (suffix == "int64")
            kind = ValueKind::kInt64;
        else if (!suffix.empty())
            Fail("unknown integer kind ':" + suffix + "'");
        // Compares the kinds by enumerator value, so a suffix narrower than the value needs fails:
        // "300:int8" gives "300 does not fit :int8".
        if (static_cast<int>(kind) < static_cast<int>(SmallestIntegerKind(integer)) &&
            kind != ValueKind::kInt64) {
            Fail(std::to_string(integer) + " does not fit :" + suffix);
        }
        return MakeInteger(integer, kind);
    }

    std::string HexBytes() {
        // Called after '{' and consumes the closing '}'. Blanks and line breaks may stand between
        // pairs but not inside one. "{0A FF}" gives the bytes 0x0A and 0xFF, and an odd count of
        // digits fails.
        std::string bytes;
        for (;;) {
            SkipBlank();
            if (Peek() == '}') {
                ++position_;
                return bytes;
            }
            const int high = HexDigit(Peek());
            // The bounds check makes a lone digit at the very end of the text read as -1 instead
            // of reading past it.
            const int low = position_ + 1 < text_.size() ? HexDigit(text_[position_ + 1]) : -1;
            if (high < 0 || low < 0) Fail("binary data must be pairs of hex digits up to '}'");
            bytes.push_back(static_cast<char>(high * 16 + low));
            position_ += 2;
        }
    }

    void Nest(int depth) {
        // Depth is counted from the root component at 0. Child components, lists and collections
        // each add a level, and kMaxFormNesting itself is still allowed.
        if (depth > kMaxFormNesting) {
            Fail("nesting deeper than " + std::to_string(kMaxFormNesting) + " levels");
        }
    }

    FormValue Value(int depth) {
        // Picks the value's form from its first character: a quote or '#' starts a string, '-' or
        // a digit a number, '{' binary data, '[' a set, '(' a list and '<' a collection. Anything
        // else is read as a word.
        SkipBlank();
        const char c = Peek();
        if (c == '\'' || c == '#') return StringValue();
        if (c == '-' || IsDigit(c)) return NumberValue();
        if (c == '{') {
            ++position_;
            return MakeBytes(ValueKind::kBinary, HexBytes());
        }
        if (c == '[') {
            ++position_;
            FormValue value = MakeValue(ValueKind::kSet);
            // "[]" is an empty set. Elements are separated by commas, and a trailing comma fails
            // because Name then finds no word.
            if (!Accept(']')) {
                do {
                    value.names.push_back(Name("a set element"));
                    if (value.names.back().empty()) Fail("an empty set element");
                } while (Accept(','));
                Expect(']', "to end the set");
            }
            return value;
        }
        if (c == '(') {
            ++position_;
            Nest(depth + 1);
            FormValue value = MakeValue(ValueKind::kList);
            // List items need no separators. The AtEnd check gives a clearer message than Value
            // would give at the end.
            while (!Accept(')')) {
                if (AtEnd()) Fail("a list without its closing ')'");
                value.items.push_back(Value(depth + 1));
            }
            return value;
        }
        if (c == '<') {
            ++position_;
            Nest(depth + 1);
            FormValue value = MakeValue(ValueKind::kCollection);
            while (!Accept('>')) {
                // An item is "item", then an optional integer order in brackets, then properties
                // up to "end". Item property lines go into a vector that is then dropped, because
                // FormSourceLines has no place for them.
                if (Word() != "item") Fail("expected 'item' or '>' in a collection");
                FormCollectionItem item;
                if (Accept('[')) {
                    SkipBlank();
                    item.order = NumberValue();
                    if (!IsIntegerKind(item.order->kind) || item.order->kind == ValueKind::kInt64) {
                        Fail("an item's order must be an integer of at most 32 bits");
                    }
                    Expect(']', "after the item's order");
                }
                std::vector<int> ignoredLines;
                while (PeekWord() != "end") {
                    if (AtEnd()) Fail("an item without its 'end'");
                    item.properties.push_back(Property(depth + 1, ignoredLines));
                }
                Word();
                value.collection.push_back(std::move(item));
            }
            return value;
        }
        const std::string word = Word();
        // Structural keywords are refused as values, so a missing value before "end" is reported
        // here instead of being read as the identifier "end". true, false, nil and null match in
        // any case.
        if (word.empty()) Fail(AtEnd() ? "expected a value, found the end" : "expected a value");
        for (const char* keyword : {"end", "object", "inherited", "inline", "item"}) {
            if (word == keyword) Fail("expected a value, found '" + word + "'");
        }
        if (EqualsIgnoreCase(word, "true")) return MakeValue(ValueKind::kTrue);
        if (EqualsIgnoreCase(word, "false")) return MakeValue(ValueKind::kFalse);
        if (EqualsIgnoreCase(word, "nil")) return MakeValue(ValueKind::kNil);
        if (EqualsIgnoreCase(word, "null")) return MakeValue(ValueKind::kNull);
        // A float kind name touching '{' holds raw bytes, which is the writer's form for a float
        // with no exact decimal. The byte count must match the kind.
        if (Peek() == '{') {
            if (const auto kind = FloatKindFromName(word)) {
                ++position_;
                std::string bytes = HexBytes();
                if (bytes.size() != FloatByteCount(*kind)) {
                    Fail(std::string("a ") + FloatKindName(*kind) + " value needs " +
                         std::to_string(FloatByteCount(*kind)) + " bytes");
                }
                return MakeBytes(*kind, std::move(bytes));
            }
        }
        // "ident(...)" holds an identifier that is not a plain word or that is a keyword:
        // ident('True') gives the identifier True, not a boolean.
        if (word == "ident" && Peek() == '(') {
            ++position_;
            const std::string name = Name("an identifier");
            Expect(')', "after the identifier");
            return MakeBytes(ValueKind::kIdent, name);
        }
        // Any other word becomes an identifier, dots included.
        return MakeBytes(ValueKind::kIdent, word);
    }

    FormProperty Property(int depth, std::vector<int>& lines) {
        // The line is recorded where the name starts, before the name is read. The value is read
        // at the component's own depth.
        SkipBlank();
        lines.push_back(line_);
        FormProperty property;
        property.name = Name("a property name");
        Expect('=', "after the property name " + property.name);
        property.value = Value(depth);
        return property;
    }

    void Expect(char c, const std::string& where) { Expect(c, where.c_str()); }

    FormComponent Component(int depth, FormSourceLines& lines) {
        // The keyword implies the prefix flags: "inherited" or "inline" sets its bit and "object"
        // sets none. The name is optional, so "object : TPanel" gives an empty name. A bracketed
        // child position adds its flag. Properties and children may come in any order until "end",
        // but each goes into its own list.
        Nest(depth);
        SkipBlank();
        lines.line = line_;
        const std::string keyword = Word();
        FormComponent component;
        std::uint8_t implied = 0;
        if (keyword == "inherited") {
            implied = kPrefixInherited;
        } else if (keyword == "inline") {
            implied = kPrefixInline;
        } else if (keyword != "object") {
            Fail(keyword.empty() ? "expected 'object'"
                                 : "expected 'object', found '" + keyword + "'");
        }
        SkipBlank();
        if (Peek() != ':') component.name = Name("a component name");
        Expect(':', "between the component's name and class");
        component.className = Name("a class name");
        if (Accept('[')) {
            SkipBlank();
            component.childPosition = NumberValue();
            if (!IsIntegerKind(component.childPosition->kind))
                Fail("a child position must be an integer");
            Expect(']', "after the child position");
            implied |= kPrefixChildPosition;
        }
        if (PeekWord() == "flags") {
            Word();
            // Explicit flags (0 to 15) replace the implied ones, but bit 2 must agree with whether
            // a child position is present.
            component.prefixFlags = static_cast<std::uint8_t>(Unsigned(15, "the prefix flags"));
            component.hasPrefix = true;
            if (((component.prefixFlags & kPrefixChildPosition) != 0) !=
                component.childPosition.has_value()) {
                Fail("flag 2 and a child position go together");
            }
        } else {
            component.prefixFlags = implied;
            // Without "flags", a prefix exists only when some flag is implied, so a plain "object
            // X: T" has none.
            component.hasPrefix = implied != 0;
        }
        for (;;) {
            const std::string_view word = PeekWord();
            if (word == "end") {
                Word();
                return component;
            }
            if (word == "object" || word == "inherited" || word == "inline") {
                // The child's line entry is added before the recursive call fills it, so
                // lines.children stays parallel to component.children.
                lines.children.emplace_back();
                component.children.push_back(Component(depth + 1, lines.children.back()));
                continue;
            }
            // A missing "end" is reported at the component's first line, because line_ by then is
            // only the last line of the text.
            if (AtEnd()) throw SyntaxError(lines.line, "'" + component.name + "' has no 'end'");
            component.properties.push_back(Property(depth, lines.propertyLines));
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
    int line_ = 1;
};

}  // namespace

ParsedForm ParseFormText(std::string_view text, const std::string& fileName,
                         Diagnostics& diagnostics) {
    // Only SyntaxError is caught. The first one becomes one error with the file name and line, and
    // a value-initialized ParsedForm is returned.
    try {
        return FormTextParser(text).Parse();
    } catch (const SyntaxError& error) {
        diagnostics.Error({fileName, error.line}, error.what());
        return {};
    }
}

}  // namespace kel::tools
