// Reading and writing the dialog form stream (format in form_stream.h).
#include "engine/dialogs/form_stream.h"

#include <limits>

namespace kel {

bool FormValue::operator==(const FormValue& other) const {
    return kind == other.kind && integer == other.integer && bytes == other.bytes &&
           wide == other.wide && names == other.names && items == other.items &&
           collection == other.collection;
}

// Keeps the file, offset and reason apart for callers while also joining them into the message
// `what()` returns, for example "x.dfm: offset 12: a component without a class name".
FormStreamError::FormStreamError(std::string file, std::size_t offset, const std::string& reason)
    : std::runtime_error(file + ": offset " + std::to_string(offset) + ": " + reason),
      file_(std::move(file)),
      offset_(offset),
      reason_(reason) {}

FormValue MakeValue(ValueKind kind) {
    FormValue value;
    value.kind = kind;
    return value;
}

FormValue MakeInteger(std::int64_t integer, ValueKind kind) {
    FormValue value = MakeValue(kind);
    value.integer = integer;
    return value;
}

FormValue MakeBytes(ValueKind kind, std::string bytes) {
    FormValue value = MakeValue(kind);
    value.bytes = std::move(bytes);
    return value;
}

// Picks the narrowest kind whose signed range holds the value: 100 gives kInt8, 200 gives kInt16,
// 40000 gives kInt32, and anything beyond 32 bits gives kInt64.
ValueKind SmallestIntegerKind(std::int64_t value) {
    if (value >= -128 && value <= 127) return ValueKind::kInt8;
    if (value >= -32768 && value <= 32767) return ValueKind::kInt16;
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
        return ValueKind::kInt32;
    }
    return ValueKind::kInt64;
}

bool IsIntegerKind(ValueKind kind) {
    return kind == ValueKind::kInt8 || kind == ValueKind::kInt16 || kind == ValueKind::kInt32 ||
           kind == ValueKind::kInt64;
}

// Gives the payload size of the float-like kinds, and 0 for every other kind. The reader reads
// exactly this many raw bytes, and the writer refuses a value whose byte string has any other
// length.
std::size_t FloatByteCount(ValueKind kind) {
    switch (kind) {
        case ValueKind::kExtended:
            return 10;
        case ValueKind::kSingle:
            return 4;
        case ValueKind::kDouble:
        case ValueKind::kDate:
            return 8;
        default:
            return 0;
    }
}

namespace {

// kHeaderMarker is the first byte of the optional resource header and is what kDetect looks for.
// kFormResourceType follows it as a little-endian 16-bit value. kSignature is the four bytes that
// must open the form record itself.
constexpr std::uint8_t kHeaderMarker = 0xFF;
constexpr std::uint16_t kFormResourceType = 10;
constexpr char kSignature[] = "TPF0";

// A cursor over the input span. Every read checks the bytes left first and throws FormStreamError
// with the file name and an offset, so a truncated stream never reads past the span. It holds the
// file name by reference, so that string must outlive the reader.
class StreamReader {
  public:
    StreamReader(std::span<const std::uint8_t> data, const std::string& file)
        : data_(data), file_(file) {}

    std::size_t Offset() const { return position_; }
    std::size_t Remaining() const { return data_.size() - position_; }

    [[noreturn]] void Fail(const std::string& reason) const { FailAt(position_, reason); }
    [[noreturn]] void FailAt(std::size_t offset, const std::string& reason) const {
        throw FormStreamError(file_, offset, reason);
    }

    // Reports the offset where the short read began, along with how many bytes were wanted and how
    // many were left.
    void Need(std::size_t count, const char* what) const {
        if (count > Remaining()) {
            Fail(std::string("the stream ends inside ") + what + " (" + std::to_string(count) +
                 " bytes wanted, " + std::to_string(Remaining()) + " left)");
        }
    }

    std::uint8_t Byte(const char* what) {
        Need(1, what);
        return data_[position_++];
    }
    std::uint8_t PeekByte(const char* what) const {
        Need(1, what);
        return data_[position_];
    }
    // Reads `size` bytes as a little-endian number: with size 2, the bytes 0x34 0x12 give 0x1234.
    std::uint64_t Unsigned(std::size_t size, const char* what) {
        Need(size, what);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::uint64_t{data_[position_ + i]} << (8 * i);
        position_ += size;
        return value;
    }
    std::string Bytes(std::size_t count, const char* what) {
        Need(count, what);
        std::string text(reinterpret_cast<const char*>(data_.data() + position_), count);
        position_ += count;
        return text;
    }
    // Reads one length byte and then that many bytes, so the text is at most 255 bytes. A zero
    // length gives an empty string, which set parsing takes as its end.
    std::string ShortString(const char* what) { return Bytes(Byte(what), what); }
    // A 32-bit length of items of `unitSize` bytes, checked against what remains.
    std::size_t Length(std::size_t unitSize, const char* what) {
        // The failure is reported at the offset of the length field, not after it.
        const std::size_t at = position_;
        const std::uint64_t count = Unsigned(4, what);
        // Divides what remains by the unit size instead of multiplying the count, so a huge count
        // cannot overflow. For example, a wide-string count of 3 with 5 bytes left gives 5/2 = 2,
        // which is less than 3, so the read fails.
        if (count > Remaining() / unitSize) {
            FailAt(at, std::string("the length of ") + what + " (" + std::to_string(count) +
                           ") is more than the stream holds");
        }
        return static_cast<std::size_t>(count);
    }

  private:
    std::span<const std::uint8_t> data_;
    const std::string& file_;
    std::size_t position_ = 0;
};

// Treats the low `size` bytes as a two's-complement number. Masking drops higher bits, and
// xor-then-subtract of the sign bit extends it: with size 1, 0xFF gives 0x7F - 0x80 = -1, and 0x7F
// gives 0xFF - 0x80 = 127. Eight bytes need no extension.
std::int64_t SignExtend(std::uint64_t raw, std::size_t size) {
    if (size == 8) return static_cast<std::int64_t>(raw);
    raw &= (std::uint64_t{1} << (8 * size)) - 1;
    const std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
    return static_cast<std::int64_t>((raw ^ sign) - sign);
}

// Any kind that is not kInt8, kInt16 or kInt32 gets 8, which is how kInt64 gets its size.
std::size_t IntegerSize(ValueKind kind) {
    switch (kind) {
        case ValueKind::kInt8:
            return 1;
        case ValueKind::kInt16:
            return 2;
        case ValueKind::kInt32:
            return 4;
        default:
            return 8;
    }
}

// A recursive-descent reader. `depth` counts nested lists, collections and child components, and
// Nest rejects going deeper than kMaxFormNesting before each step down. A property's value stays
// at the depth of its owner.
class FormParser {
  public:
    FormParser(std::span<const std::uint8_t> data, const std::string& file) : in_(data, file) {}

    StreamReader& In() { return in_; }

    FormValue Value(int depth) {
        const std::size_t at = in_.Offset();
        const std::uint8_t kindByte = in_.Byte("a value");
        // The kind byte is range-checked before the cast, so the switch only ever sees a declared
        // kind. The failure points at the kind byte itself.
        if (kindByte > kLastValueKind) {
            in_.FailAt(at, "unknown value kind " + std::to_string(kindByte));
        }
        FormValue value;
        value.kind = static_cast<ValueKind>(kindByte);
        switch (value.kind) {
            case ValueKind::kNull:
            case ValueKind::kFalse:
            case ValueKind::kTrue:
            case ValueKind::kNil:
                break;
            case ValueKind::kInt8:
            case ValueKind::kInt16:
            case ValueKind::kInt32:
            case ValueKind::kInt64:
                value.integer = SignExtend(in_.Unsigned(IntegerSize(value.kind), "an integer"),
                                           IntegerSize(value.kind));
                break;
            case ValueKind::kCurrency:
                value.integer = SignExtend(in_.Unsigned(8, "a currency value"), 8);
                break;
            case ValueKind::kExtended:
            case ValueKind::kSingle:
            case ValueKind::kDouble:
            case ValueKind::kDate:
                value.bytes = in_.Bytes(FloatByteCount(value.kind), "a float");
                break;
            case ValueKind::kString:
            case ValueKind::kIdent:
                value.bytes = in_.ShortString("a string");
                break;
            case ValueKind::kBinary:
                // Length has already checked the count against the bytes left, so Bytes cannot
                // fail here; its own check is a second guard.
                value.bytes = in_.Bytes(in_.Length(1, "binary data"), "binary data");
                break;
            case ValueKind::kLString:
            case ValueKind::kUtf8String:
                value.bytes = in_.Bytes(in_.Length(1, "a long string"), "a long string");
                break;
            case ValueKind::kWString: {
                // Length(2, ...) guarantees count * 2 bytes remain, so the reserve is bounded by
                // the input size and not by a forged count.
                const std::size_t count = in_.Length(2, "a wide string");
                value.wide.reserve(count);
                for (std::size_t i = 0; i < count; ++i) {
                    value.wide.push_back(static_cast<char16_t>(in_.Unsigned(2, "a wide string")));
                }
                break;
            }
            case ValueKind::kSet:
                // Names are read until an empty short string. A set therefore cannot hold an empty
                // name, which the writer enforces.
                for (;;) {
                    std::string name = in_.ShortString("a set");
                    if (name.empty()) break;
                    value.names.push_back(std::move(name));
                }
                break;
            case ValueKind::kList:
                Nest(depth, at);
                while (in_.PeekByte("a list") != 0) value.items.push_back(Value(depth + 1));
                in_.Byte("a list");
                break;
            case ValueKind::kCollection:
                Nest(depth, at);
                while (in_.PeekByte("a collection") != 0) {
                    value.collection.push_back(CollectionItem(depth + 1));
                }
                in_.Byte("a collection");
                break;
        }
        return value;
    }

    // Record layout: an optional prefix byte, a class name (which must not be empty), a name
    // (which may be empty), properties until a zero byte, then child records until a zero byte.
    FormComponent Component(int depth) {
        const std::size_t at = in_.Offset();
        FormComponent component;
        const std::uint8_t first = in_.PeekByte("a component");
        // A first byte with all four high bits set is taken as the prefix, and its low four bits
        // are the flags. It follows that a class name whose length byte is 0xF0 or more cannot be
        // read.
        if ((first & 0xF0) == 0xF0) {
            in_.Byte("a component");
            component.hasPrefix = true;
            component.prefixFlags = first & 0x0F;
            if (component.prefixFlags & kPrefixChildPosition) {
                const std::size_t positionAt = in_.Offset();
                // The child position is an ordinary value, but any non-integer kind is rejected at
                // the offset where that value starts.
                FormValue position = Value(depth);
                if (!IsIntegerKind(position.kind)) {
                    in_.FailAt(positionAt, "the child position is not an integer");
                }
                component.childPosition = std::move(position);
            }
        }
        component.className = in_.ShortString("a class name");
        if (component.className.empty()) in_.FailAt(at, "a component without a class name");
        component.name = in_.ShortString("a component name");
        while (in_.PeekByte("the properties of a component") != 0) {
            component.properties.push_back(Property(depth));
        }
        in_.Byte("a component");
        // Each child's depth is checked at the child's own offset before it is parsed.
        while (in_.PeekByte("the children of a component") != 0) {
            Nest(depth, in_.Offset());
            component.children.push_back(Component(depth + 1));
        }
        in_.Byte("a component");
        return component;
    }

  private:
    // A zero length byte where a name would start ends the property list in Component, so a
    // property read here always has a non-empty name.
    FormProperty Property(int depth) {
        FormProperty property;
        property.name = in_.ShortString("a property name");
        property.value = Value(depth);
        return property;
    }

    // An item may start with an order value of any integer kind except kInt64. After that must
    // come a kList byte, then properties until a zero byte.
    FormCollectionItem CollectionItem(int depth) {
        FormCollectionItem item;
        const std::size_t at = in_.Offset();
        const std::uint8_t kind = in_.PeekByte("a collection item");
        if (kind != static_cast<std::uint8_t>(ValueKind::kList)) {
            FormValue order = Value(depth);
            if (!IsIntegerKind(order.kind) || order.kind == ValueKind::kInt64) {
                in_.FailAt(at, "a collection item's order is not an integer");
            }
            item.order = std::move(order);
        }
        if (in_.Byte("a collection item") != static_cast<std::uint8_t>(ValueKind::kList)) {
            // Offset() - 1 points back at the byte that was just consumed and found wrong.
            in_.FailAt(in_.Offset() - 1, "a collection item does not start with a list");
        }
        while (in_.PeekByte("a collection item") != 0) item.properties.push_back(Property(depth));
        in_.Byte("a collection item");
        return item;
    }

    // The bound is checked for the level about to be entered: at depth kMaxFormNesting, one more
    // nested list fails.
    void Nest(int depth, std::size_t at) {
        if (depth + 1 > kMaxFormNesting) {
            in_.FailAt(at, "nesting deeper than " + std::to_string(kMaxFormNesting) + " levels");
        }
    }

    StreamReader in_;
};

// --- writer ---

class StreamWriter {
  public:
    // Appends bytes in the layout that FormParser reads. Anything the reader could not read back
    // raises std::invalid_argument instead of being written.
    std::vector<std::uint8_t> bytes;

    void Byte(std::uint8_t value) { bytes.push_back(value); }
    // Writes the low `size` bytes, least significant first; any higher bits of `value` are
    // dropped.
    void Unsigned(std::uint64_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void Raw(const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    // Longer text cannot be described by a single length byte. The error quotes only the first 40
    // bytes.
    void ShortString(const std::string& text, const char* what) {
        if (text.size() > 255) {
            throw std::invalid_argument(std::string(what) +
                                        " longer than 255 bytes: " + text.substr(0, 40) + "...");
        }
        Byte(static_cast<std::uint8_t>(text.size()));
        Raw(text);
    }
    void Length(std::size_t count, const char* what) {
        if (count > std::numeric_limits<std::uint32_t>::max()) {
            throw std::invalid_argument(std::string(what) + " longer than 4 GiB");
        }
        Unsigned(count, 4);
    }
};

// The writer's counterpart to Nest, using the same bound. It is called with depth + 1 before lists
// and collections, and with the component's own depth on entry.
void CheckDepth(int depth) {
    if (depth > kMaxFormNesting) {
        throw std::invalid_argument("nesting deeper than " + std::to_string(kMaxFormNesting) +
                                    " levels");
    }
}

void WriteProperty(StreamWriter& out, const FormProperty& property, int depth);

void WriteValue(StreamWriter& out, const FormValue& value, int depth) {
    out.Byte(static_cast<std::uint8_t>(value.kind));
    switch (value.kind) {
        case ValueKind::kNull:
        case ValueKind::kFalse:
        case ValueKind::kTrue:
        case ValueKind::kNil:
            break;
        case ValueKind::kInt8:
        case ValueKind::kInt16:
        case ValueKind::kInt32:
        case ValueKind::kInt64: {
            const std::size_t size = IntegerSize(value.kind);
            // Writes only if the value round-trips through its declared size: 200 marked kInt8
            // sign-extends to -56, not 200, so it is rejected. kInt64 needs no check.
            if (size < 8 &&
                SignExtend(static_cast<std::uint64_t>(value.integer), size) != value.integer) {
                throw std::invalid_argument(std::to_string(value.integer) +
                                            " does not fit its integer kind");
            }
            out.Unsigned(static_cast<std::uint64_t>(value.integer), size);
            break;
        }
        case ValueKind::kCurrency:
            out.Unsigned(static_cast<std::uint64_t>(value.integer), 8);
            break;
        case ValueKind::kExtended:
        case ValueKind::kSingle:
        case ValueKind::kDouble:
        case ValueKind::kDate:
            // The float bytes are written as they stand, so their length must equal the size the
            // reader will take.
            if (value.bytes.size() != FloatByteCount(value.kind)) {
                throw std::invalid_argument("a float value of the wrong size");
            }
            out.Raw(value.bytes);
            break;
        case ValueKind::kString:
        case ValueKind::kIdent:
            out.ShortString(value.bytes, "a short string");
            break;
        case ValueKind::kBinary:
        case ValueKind::kLString:
        case ValueKind::kUtf8String:
            out.Length(value.bytes.size(), "a long value");
            out.Raw(value.bytes);
            break;
        case ValueKind::kWString:
            out.Length(value.wide.size(), "a wide string");
            for (const char16_t unit : value.wide) out.Unsigned(unit, 2);
            break;
        case ValueKind::kSet:
            for (const auto& name : value.names) {
                // An empty name would be read back as the end of the set.
                if (name.empty()) throw std::invalid_argument("an empty name in a set");
                out.ShortString(name, "a set element");
            }
            out.Byte(0);
            break;
        case ValueKind::kList:
            CheckDepth(depth + 1);
            for (const auto& item : value.items) WriteValue(out, item, depth + 1);
            out.Byte(0);
            break;
        case ValueKind::kCollection:
            CheckDepth(depth + 1);
            for (const auto& item : value.collection) {
                // The same order rule as the reader: any integer kind except kInt64. The order is
                // written before the kList byte that opens the item.
                if (item.order) {
                    if (!IsIntegerKind(item.order->kind) || item.order->kind == ValueKind::kInt64) {
                        throw std::invalid_argument("a collection item's order is not an integer");
                    }
                    WriteValue(out, *item.order, depth + 1);
                }
                out.Byte(static_cast<std::uint8_t>(ValueKind::kList));
                for (const auto& property : item.properties)
                    WriteProperty(out, property, depth + 1);
                out.Byte(0);
            }
            out.Byte(0);
            break;
    }
}

void WriteProperty(StreamWriter& out, const FormProperty& property, int depth) {
    // An empty name writes a zero length byte, which the reader takes as the end of the property
    // list.
    if (property.name.empty()) throw std::invalid_argument("a property without a name");
    out.ShortString(property.name, "a property name");
    WriteValue(out, property.value, depth);
}

// The prefix must be consistent before anything is written. The child-position flag must be set
// exactly when a child position is present, the flags must fit in four bits, and non-zero flags
// need hasPrefix. With hasPrefix and no flags, the lone byte written is 0xF0.
void WriteComponent(StreamWriter& out, const FormComponent& component, int depth) {
    CheckDepth(depth);
    const bool flagged = (component.prefixFlags & kPrefixChildPosition) != 0;
    if (flagged != component.childPosition.has_value() || component.prefixFlags > 0x0F ||
        (component.prefixFlags != 0 && !component.hasPrefix)) {
        throw std::invalid_argument("the prefix of " + component.name +
                                    " does not match its child position");
    }
    if (component.hasPrefix) {
        out.Byte(static_cast<std::uint8_t>(0xF0 | component.prefixFlags));
        if (component.childPosition) {
            if (!IsIntegerKind(component.childPosition->kind)) {
                throw std::invalid_argument("the child position of " + component.name +
                                            " is not an integer");
            }
            WriteValue(out, *component.childPosition, depth);
        }
    }
    if (component.className.empty()) throw std::invalid_argument("a component without a class");
    out.ShortString(component.className, "a class name");
    out.ShortString(component.name, "a component name");
    for (const auto& property : component.properties) WriteProperty(out, property, depth);
    out.Byte(0);
    for (const auto& child : component.children) WriteComponent(out, child, depth + 1);
    out.Byte(0);
}

}  // namespace

// `rule` decides whether a resource header comes first. kDetect looks only at the first byte. The
// header is: the marker, a 16-bit type, a zero-terminated name, 16-bit memory flags and a 32-bit
// length. With `exact`, the header length must equal the bytes that follow it, and nothing may
// follow the form's record.
FormStream ReadFormStream(std::span<const std::uint8_t> data, const std::string& fileName,
                          FormHeaderRule rule, bool exact) {
    FormParser parser(data, fileName);
    StreamReader& in = parser.In();
    FormStream stream;
    const bool withHeader =
        rule == FormHeaderRule::kRequired ||
        (rule == FormHeaderRule::kDetect && !data.empty() && data[0] == kHeaderMarker);
    std::size_t streamStart = 0;
    if (withHeader) {
        if (data.size() < 3 || data[0] != kHeaderMarker ||
            (data[1] | (data[2] << 8)) != kFormResourceType) {
            in.FailAt(0, kInvalidStreamFormat);
        }
        // Steps past the three bytes that were just checked.
        in.Unsigned(3, "the resource header");
        FormResourceHeader header;
        for (;;) {
            const std::uint8_t c = in.Byte("the resource name");
            if (c == 0) break;
            header.name.push_back(static_cast<char>(c));
        }
        header.memoryFlags = static_cast<std::uint16_t>(in.Unsigned(2, "the resource header"));
        const std::size_t lengthAt = in.Offset();
        header.length = static_cast<std::uint32_t>(in.Unsigned(4, "the resource header"));
        streamStart = in.Offset();
        // Without `exact`, the stored length is kept as read even when it disagrees with the data
        // that follows.
        if (exact && header.length != in.Remaining()) {
            in.FailAt(lengthAt, "the resource header gives a length of " +
                                    std::to_string(header.length) + " but " +
                                    std::to_string(in.Remaining()) + " bytes follow");
        }
        stream.header = std::move(header);
    }
    // Checking that four bytes remain before reading them makes a short stream fail with the
    // invalid-format message, reported at the start of the form record, rather than with an
    // end-of-stream message.
    if (in.Remaining() < 4 || in.Bytes(4, "the signature") != kSignature) {
        in.FailAt(streamStart, kInvalidStreamFormat);
    }
    stream.root = parser.Component(0);
    if (exact && in.Remaining() != 0) in.Fail("data after the form's record");
    return stream;
}

// The body is built first so that its size can go into the header's length field. Without a
// header, the body alone is returned.
std::vector<std::uint8_t> WriteFormStream(const FormStream& stream) {
    StreamWriter body;
    body.Raw(kSignature);
    WriteComponent(body, stream.root, 0);
    if (!stream.header) return std::move(body.bytes);

    StreamWriter out;
    out.Byte(kHeaderMarker);
    out.Unsigned(kFormResourceType, 2);
    // A zero byte inside the name would end it early when the stream is read back.
    if (stream.header->name.find('\0') != std::string::npos) {
        throw std::invalid_argument("a resource name with a zero byte");
    }
    out.Raw(stream.header->name);
    out.Byte(0);
    out.Unsigned(stream.header->memoryFlags, 2);
    // Refuses a body over 32 bits in size, since the length field has only four bytes.
    out.Length(body.bytes.size(), "the form stream");
    out.bytes.insert(out.bytes.end(), body.bytes.begin(), body.bytes.end());
    return std::move(out.bytes);
}

}  // namespace kel
