// The dialog form stream: the one reader and writer of the binary dialog files, used by the
// engine's form layer, by dfmc and by kelpack. Portable core.
//
// A dialog file is, little-endian:
//   resource header   0xFF, 16-bit type 10, the resource name (characters up to a zero byte),
//                     16-bit memory flags, 32-bit length of what follows. The engine tests the
//                     first byte and the type only; the engine's own forms have no header.
//   "TPF0"            then one component record, the form itself.
//   component record  an optional prefix byte 0xF0 | flags (flag 1 inherited, 2 child position
//                     follows as an integer value, 4 inline); class name and component name as
//                     short strings (length byte, characters); properties (short-string name,
//                     dotted for a sub-object such as Font.Name, then a value) up to a zero byte;
//                     child records up to a zero byte.
//   value             a kind byte (ValueKind) and its data.
// Every length and count is checked against the bytes that remain before it is used, and
// nesting (children, lists, collections) is bounded, so a hostile file ends in FormStreamError
// (file name and offset in its text), never in a read past the end or an exhausted stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kel {

enum class ValueKind : std::uint8_t {
    kNull = 0,
    kList = 1,
    kInt8 = 2,
    kInt16 = 3,
    kInt32 = 4,
    kExtended = 5,  // 10-byte float
    kString = 6,    // short string
    kIdent = 7,
    kFalse = 8,
    kTrue = 9,
    kBinary = 10,
    kSet = 11,
    kLString = 12,
    kNil = 13,
    kCollection = 14,
    kSingle = 15,    // 4-byte float
    kCurrency = 16,  // 8-byte integer, value x 10000
    kDate = 17,      // 8-byte double
    kWString = 18,   // UTF-16 units
    kInt64 = 19,
    kUtf8String = 20,
    kDouble = 21,
};
inline constexpr std::uint8_t kLastValueKind = 21;

struct FormProperty;
struct FormCollectionItem;

// One value. Which members are used depends on the kind:
//   integer  kInt8, kInt16, kInt32, kInt64, kCurrency (the stored, scaled integer)
//   bytes    kString, kIdent, kLString, kUtf8String, kBinary; and the little-endian bytes of
//            kExtended (10), kSingle (4), kDouble and kDate (8), kept as stored so that
//            writing gives the same bytes
//   wide     kWString
//   names    kSet
//   items    kList
//   collection  kCollection
struct FormValue {
    ValueKind kind = ValueKind::kNull;
    std::int64_t integer = 0;
    std::string bytes;
    std::u16string wide;
    std::vector<std::string> names;
    std::vector<FormValue> items;
    std::vector<FormCollectionItem> collection;

    bool operator==(const FormValue&) const;
};

struct FormProperty {
    std::string name;  // dotted for a sub-object: "Font.Name"
    FormValue value;
    bool operator==(const FormProperty&) const = default;
};

struct FormCollectionItem {
    std::optional<FormValue> order;  // an integer value when the item carries one
    std::vector<FormProperty> properties;
    bool operator==(const FormCollectionItem&) const = default;
};

struct FormComponent {
    bool hasPrefix = false;
    std::uint8_t prefixFlags = 0;            // lower four bits of the prefix byte
    std::optional<FormValue> childPosition;  // present exactly when flag 2 is set
    std::string className;
    std::string name;
    std::vector<FormProperty> properties;
    std::vector<FormComponent> children;
    bool operator==(const FormComponent&) const = default;
};

inline constexpr std::uint8_t kPrefixInherited = 1;
inline constexpr std::uint8_t kPrefixChildPosition = 2;
inline constexpr std::uint8_t kPrefixInline = 4;

struct FormResourceHeader {
    std::string name;  // the resource name, usually the upper-cased form class
    std::uint16_t memoryFlags = 0x1030;
    std::uint32_t length = 0;  // as stored; the writer puts the true length here
    bool operator==(const FormResourceHeader&) const = default;
};

struct FormStream {
    std::optional<FormResourceHeader> header;  // none for the engine's own form resources
    FormComponent root;
    bool operator==(const FormStream&) const = default;
};

// A damaged or foreign stream: the file, the offset of the fault and what was wrong.
class FormStreamError : public std::runtime_error {
  public:
    FormStreamError(std::string file, std::size_t offset, const std::string& reason);
    const std::string& File() const { return file_; }
    std::size_t Offset() const { return offset_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::string file_;
    std::size_t offset_;
    std::string reason_;
};

// The engine's text for a file that is not a dialog stream at all.
inline constexpr const char* kInvalidStreamFormat = "Invalid stream format";

// Children, lists and collections nest at most this deep (the form itself is depth 0).
inline constexpr int kMaxFormNesting = 64;

enum class FormHeaderRule {
    kRequired,  // dialog files: resource header, then TPF0
    kNone,      // the engine's own forms: TPF0 at once
    kDetect,    // either; a header when the first byte is 0xFF
};

// Reads a whole stream. What follows the form's record is ignored by the engine; `exact` makes
// it an error, as dfmc wants (a header length that does not match is then an error too).
FormStream ReadFormStream(std::span<const std::uint8_t> data, const std::string& fileName,
                          FormHeaderRule rule = FormHeaderRule::kRequired, bool exact = false);

// Writes the stream; a header gets the true length of what follows it. Values that cannot be
// stored (a short string over 255 bytes, a name that is empty where a name ends a list, an
// integer outside its kind, too deep nesting) throw std::invalid_argument.
std::vector<std::uint8_t> WriteFormStream(const FormStream& stream);

FormValue MakeValue(ValueKind kind);
FormValue MakeInteger(std::int64_t value, ValueKind kind);
FormValue MakeBytes(ValueKind kind, std::string bytes);

// The smallest integer kind that holds `value` (kInt8, kInt16, kInt32 or kInt64).
ValueKind SmallestIntegerKind(std::int64_t value);
bool IsIntegerKind(ValueKind kind);
// Byte count of the stored float kinds (kExtended, kSingle, kDouble, kDate), 0 for others.
std::size_t FloatByteCount(ValueKind kind);

}  // namespace kel
