// Writing the text form of a dialog file (see form_text.h and FORM-FORMAT.md).
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "engine/base/ansi_text.h"
#include "tools/dfmc/form_float.h"
#include "tools/dfmc/form_text.h"

namespace kel::tools {
namespace {

// String pieces break after 64 units, and binary lines hold 32 bytes, which is 64 hex digits.
constexpr std::size_t kStringPieceWidth = 64;
constexpr std::size_t kBinaryLineBytes = 32;

bool IsIdentifierStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// A bare word the parser reads back as the same text: identifier characters, dots only between
// parts.
bool IsPlainName(std::string_view text) {
    // "Font.Name" counts as plain. "a.", "a..b" and "a.1" do not, so the writer quotes them.
    if (text.empty() || !IsIdentifierStart(text.front()) || text.back() == '.') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (i + 1 < text.size() && !IsIdentifierStart(text[i + 1])) return false;
        } else if (!IsIdentifierChar(c)) {
            return false;
        }
    }
    return true;
}

// Names matching these words in any case are quoted or written as ident(...). The parser would
// otherwise read them as keywords or literals, so the identifier True is written ident('True').
bool IsReservedWord(std::string_view word) {
    for (const char* reserved : {"true", "false", "nil", "null", "end", "item", "object",
                                 "inherited", "inline", "resource", "flags", "none", "ident"}) {
        if (EqualsIgnoreCase(word, reserved)) return true;
    }
    return false;
}

// Builds the text in out. Each level indents two spaces.
class TextWriter {
  public:
    std::string out;

    void Indent(int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

    // Quoted pieces and #nnn codes; long texts are split into pieces joined by " +" line ends.
    template <typename Unit>
    void QuotedUnits(const std::basic_string<Unit>& units, int level) {
        // Characters 32 to 126 go inside quotes with a quote doubled, and other codes become #nnn,
        // so It's followed by a carriage return becomes 'It''s'#13. After 64 units, counted as
        // units and not output characters, the piece closes and continues after " +" on a new line
        // one level deeper.
        if (units.empty()) {
            out += "''";
            return;
        }
        bool inQuote = false;
        std::size_t pieceLength = 0;
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (pieceLength >= kStringPieceWidth) {
                if (inQuote) out += '\'';
                inQuote = false;
                out += " +\n";
                Indent(level + 1);
                pieceLength = 0;
            }
            const auto code =
                static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(units[i]));
            if (code >= 32 && code < 127) {
                if (!inQuote) out += '\'';
                inQuote = true;
                if (code == '\'') out += '\'';
                out += static_cast<char>(code);
            } else {
                if (inQuote) out += '\'';
                inQuote = false;
                out += '#' + std::to_string(code);
            }
            ++pieceLength;
        }
        if (inQuote) out += '\'';
    }

    void Name(std::string_view name, int level) {
        // An empty name is not plain, so it is written as ''.
        if (IsPlainName(name) && !IsReservedWord(name)) {
            out += name;
        } else {
            QuotedUnits(std::string(name), level);
        }
    }

    void Hex(const std::string& bytes) {
        static const char kDigits[] = "0123456789ABCDEF";
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
    }

    void Integer(const FormValue& value) {
        // A suffix appears only when the stored kind is not the smallest that fits. A 5 stored as
        // kInt32 prints "5:int32", while a 5 stored as kInt8 prints "5". Any kind other than int8,
        // int16 or int32 prints ":int64".
        out += std::to_string(value.integer);
        if (value.kind != SmallestIntegerKind(value.integer)) {
            out += value.kind == ValueKind::kInt8    ? ":int8"
                   : value.kind == ValueKind::kInt16 ? ":int16"
                   : value.kind == ValueKind::kInt32 ? ":int32"
                                                     : ":int64";
        }
    }

    void Float(const FormValue& value) {
        // Writes the exact decimal when FloatText gives one, with a suffix unless the kind is
        // extended, the parser's default. Otherwise it writes the kind name touching hex bytes,
        // such as double{...}.
        const std::optional<std::string> decimal = FloatText(value);
        if (!decimal) {
            out += FloatKindName(value.kind);
            out += '{';
            Hex(value.bytes);
            out += '}';
            return;
        }
        out += *decimal;
        if (value.kind != ValueKind::kExtended) {
            out += ':';
            out += FloatKindName(value.kind);
        }
    }

    void Value(const FormValue& value, int level) {
        switch (value.kind) {
            case ValueKind::kNull:
                out += "null";
                break;
            case ValueKind::kNil:
                out += "nil";
                break;
            case ValueKind::kFalse:
                // Booleans are capitalized, and the parser matches them in any case.
                out += "False";
                break;
            case ValueKind::kTrue:
                out += "True";
                break;
            case ValueKind::kInt8:
            case ValueKind::kInt16:
            case ValueKind::kInt32:
            case ValueKind::kInt64:
                Integer(value);
                break;
            case ValueKind::kCurrency:
                out += CurrencyText(value.integer) + ":currency";
                break;
            case ValueKind::kExtended:
            case ValueKind::kSingle:
            case ValueKind::kDouble:
            case ValueKind::kDate:
                Float(value);
                break;
            case ValueKind::kIdent:
                if (IsPlainName(value.bytes) && !IsReservedWord(value.bytes)) {
                    out += value.bytes;
                } else {
                    out += "ident(";
                    QuotedUnits(value.bytes, level);
                    out += ')';
                }
                break;
            case ValueKind::kString:
            case ValueKind::kLString:
            case ValueKind::kUtf8String: {
                QuotedUnits(value.bytes, level);
                // The natural kind mirrors the parser's choice when there is no suffix, so a
                // suffix is written only when the stored kind differs from it. A UTF-8 string is
                // always tagged.
                const ValueKind natural =
                    value.bytes.size() <= 255 ? ValueKind::kString : ValueKind::kLString;
                if (value.kind == ValueKind::kUtf8String) {
                    out += ":utf8";
                } else if (value.kind != natural) {
                    out += value.kind == ValueKind::kString ? ":short" : ":long";
                }
                break;
            }
            case ValueKind::kWString: {
                QuotedUnits(value.wide, level);
                bool needsWide = false;
                for (const char16_t unit : value.wide) needsWide = needsWide || unit > 255;
                // The tag is needed only when no unit is above 255, since a higher unit makes the
                // parser choose wide on its own.
                if (!needsWide) out += ":wide";
                break;
            }
            case ValueKind::kBinary:
                out += '{';
                // Each 32-byte chunk goes on its own line one level deeper, and no data gives
                // "{}".
                for (std::size_t at = 0; at < value.bytes.size(); at += kBinaryLineBytes) {
                    out += '\n';
                    Indent(level + 1);
                    Hex(value.bytes.substr(at, kBinaryLineBytes));
                }
                out += '}';
                break;
            case ValueKind::kSet:
                out += '[';
                for (std::size_t i = 0; i < value.names.size(); ++i) {
                    if (i) out += ", ";
                    Name(value.names[i], level);
                }
                out += ']';
                break;
            case ValueKind::kList:
                out += '(';
                // Items are written one per line with no separators, as the parser reads lists.
                for (const auto& item : value.items) {
                    out += '\n';
                    Indent(level + 1);
                    Value(item, level + 1);
                }
                out += ')';
                break;
            case ValueKind::kCollection:
                out += '<';
                for (const auto& item : value.collection) {
                    out += '\n';
                    Indent(level + 1);
                    out += "item";
                    if (item.order) {
                        out += " [";
                        Integer(*item.order);
                        out += ']';
                    }
                    out += '\n';
                    for (const auto& property : item.properties) Property(property, level + 2);
                    Indent(level + 1);
                    out += "end";
                }
                out += '>';
                break;
        }
    }

    void Property(const FormProperty& property, int level) {
        Indent(level);
        Name(property.name, level);
        out += " = ";
        Value(property.value, level);
        out += '\n';
    }

    void Component(const FormComponent& component, int level) {
        // The depth limit matches the parser's Nest. If both the inherited and the inline bits are
        // set, neither keyword applies, so "object" is written and the explicit flags carry both
        // bits.
        if (level > kMaxFormNesting) throw std::invalid_argument("nesting too deep");
        const std::uint8_t flags = component.prefixFlags;
        Indent(level);
        const bool inherited = (flags & kPrefixInherited) && !(flags & kPrefixInline);
        const bool isInline = (flags & kPrefixInline) && !(flags & kPrefixInherited);
        out += inherited ? "inherited " : isInline ? "inline " : "object ";
        const std::uint8_t implied = static_cast<std::uint8_t>(
            (inherited ? kPrefixInherited : 0) | (isInline ? kPrefixInline : 0) |
            (component.childPosition ? kPrefixChildPosition : 0));
        // An empty name is left out, and the parser reads "object : T" back as empty.
        if (!component.name.empty()) Name(component.name, level);
        out += ": ";
        Name(component.className, level);
        if (component.childPosition) {
            out += " [";
            Integer(*component.childPosition);
            out += ']';
        }
        // "flags" is written when the flags differ from what the keyword and child position imply.
        // It is also written when nothing is implied but a prefix exists, such as flags 0, because
        // the parser would otherwise read no prefix.
        if (component.hasPrefix && (flags != implied || implied == 0)) {
            out += " flags " + std::to_string(flags);
        }
        out += '\n';
        // Properties are always written before children.
        for (const auto& property : component.properties) Property(property, level + 1);
        for (const auto& child : component.children) Component(child, level + 1);
        Indent(level);
        out += "end\n";
    }
};

}  // namespace

std::string WriteFormText(const FormStream& stream) {
    // The resource line is left out when the parser would derive the same header, meaning the root
    // class name in upper case and the default memory flags. When written, it always carries its
    // flags.
    TextWriter writer;
    if (!stream.header) {
        writer.out += "resource none\n";
    } else if (stream.header->name != UpperCase(stream.root.className) ||
               stream.header->memoryFlags != FormResourceHeader{}.memoryFlags) {
        writer.out += "resource ";
        writer.Name(stream.header->name, 0);
        writer.out += " flags " + std::to_string(stream.header->memoryFlags) + "\n";
    }
    writer.Component(stream.root, 0);
    return writer.out;
}

}  // namespace kel::tools
