// The dialog form stream: a stream with every value kind is read into the model and written back
// byte for byte; the resource header and the headerless form; damaged streams of every kind end
// in FormStreamError with the file and the offset of the fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dialogs/form_stream.h"

namespace kel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds streams byte by byte, as a test author would from the format description.
struct StreamBuilder {
    // The bytes built so far; every helper appends to them and returns the builder, so calls
    // chain.
    Bytes bytes;
    StreamBuilder& Byte(std::uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    // Values are little endian: U16(0x1030) appends 0x30 then 0x10, and U32 writes its low half
    // first.
    StreamBuilder& U16(std::uint16_t v) { return Byte(v & 0xFF).Byte(v >> 8); }
    StreamBuilder& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    StreamBuilder& Raw(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // A short string is one length byte followed by the text, as used for class, component and
    // property names.
    StreamBuilder& Short(const std::string& text) {
        return Byte(static_cast<std::uint8_t>(text.size())).Raw(text);
    }
    // A resource header: marker 0xFF, resource type 10, the name ending in a 0 byte, memory flags
    // and the 32-bit body length; the bad-stream cases change the marker and the type.
    StreamBuilder& Header(const std::string& name, std::uint32_t length) {
        return Byte(0xFF).U16(10).Raw(name).Byte(0).U16(0x1030).U32(length);
    }
    StreamBuilder& Kind(ValueKind kind) { return Byte(static_cast<std::uint8_t>(kind)); }
};

// A form with one property of every value kind, a child with a position prefix, a grandchild.
Bytes EveryKindBody() {
    // "TPF0", then the root's class and name, then properties, each a short name, a kind byte and
    // its payload; a 0 byte ends the property list and another ends the child list.
    StreamBuilder b;
    b.Raw("TPF0").Short("TPoolTemplate").Short("frmWelcome");
    b.Short("Nothing").Kind(ValueKind::kNull);
    // Each list item has its own kind byte and a 0 ends the list; the int8 byte 0xFE reads back as
    // -2.
    b.Short("Items.Strings")
        .Kind(ValueKind::kList)
        .Kind(ValueKind::kString)
        .Short("one")
        .Kind(ValueKind::kInt8)
        .Byte(0xFE)
        .Byte(0);
    b.Short("Tag").Kind(ValueKind::kInt8).Byte(5);
    // 0x8001 taken as a signed 16-bit value is -32767.
    b.Short("Left").Kind(ValueKind::kInt16).U16(0x8001);
    // 0xFFFFFFFF as a signed 32-bit value is -1.
    b.Short("Width").Kind(ValueKind::kInt32).U32(0xFFFFFFFF);
    b.Short("Ratio").Kind(ValueKind::kExtended).Raw(std::string("\0\0\0\0\0\0\0\xC0\xFF\x3F", 10));
    b.Short("Caption").Kind(ValueKind::kString).Short("Welcome");
    b.Short("Align").Kind(ValueKind::kIdent).Short("alClient");
    b.Short("Visible").Kind(ValueKind::kFalse);
    b.Short("Enabled").Kind(ValueKind::kTrue);
    // Binary data is a 32-bit length followed by that many bytes.
    b.Short("Picture.Data").Kind(ValueKind::kBinary).U32(3).Raw("BMx");
    // A set is a run of short names ended by an empty name, the 0 byte.
    b.Short("Anchors").Kind(ValueKind::kSet).Short("akLeft").Short("akTop").Byte(0);
    b.Short("Lines.Text").Kind(ValueKind::kLString).U32(2).Raw("\r\n");
    b.Short("PopupMenu").Kind(ValueKind::kNil);
    // Each collection item may start with an integer order, then holds a property list ended by 0;
    // the first item has no order, the second has int16 order 7, and the last 0 ends the
    // collection.
    b.Short("Columns")
        .Kind(ValueKind::kCollection)
        .Kind(ValueKind::kList)
        .Short("Width")
        .Kind(ValueKind::kInt8)
        .Byte(40)
        .Byte(0)
        .Kind(ValueKind::kInt16)
        .U16(7)
        .Kind(ValueKind::kList)
        .Byte(0)
        .Byte(0);
    b.Short("Scale").Kind(ValueKind::kSingle).U32(0x3FC00000);
    // Currency takes eight bytes, here 12345 in the low word and 0 in the high, and reads back as
    // the integer 12345.
    b.Short("Price").Kind(ValueKind::kCurrency).U32(12345).U32(0);
    b.Short("When").Kind(ValueKind::kDate).Raw(std::string("\0\0\0\0\0\0\xF8\x3F", 8));
    // A wide string is a count of UTF-16 units, 2, followed by each unit in little-endian order.
    b.Short("Hint").Kind(ValueKind::kWString).U32(2).U16(0x00E9).U16(0x4E2D);
    // Low word 0 and high word 1 give 1 << 32.
    b.Short("Big").Kind(ValueKind::kInt64).U32(0).U32(1);
    b.Short("Utf").Kind(ValueKind::kUtf8String).U32(2).Raw("\xC3\xA9");
    b.Short("Exact").Kind(ValueKind::kDouble).Raw(std::string("\0\0\0\0\0\0\xF0\x3F", 8));
    // Ends the root's properties; its children follow.
    b.Byte(0);
    // child with a child position, then its own child
    b.Byte(0xF2).Kind(ValueKind::kInt8).Byte(3).Short("TPanel").Short("Panel1");
    b.Short("Font.Name").Kind(ValueKind::kString).Short("Tahoma").Byte(0);
    // Label1 has no properties and no children, hence the two 0 bytes.
    b.Short("TLabel").Short("Label1").Byte(0).Byte(0);
    // Ends Panel1's children.
    b.Byte(0);
    b.Byte(0);  // end of the form's children
    return b.bytes;
}

// Puts a resource header in front of the body, with its length set to the body size.
Bytes WithHeader(const Bytes& body) {
    StreamBuilder b;
    b.Header("TFRMWELCOME", static_cast<std::uint32_t>(body.size()));
    b.bytes.insert(b.bytes.end(), body.begin(), body.end());
    return b.bytes;
}

TEST(FormStream, ReadsEveryValueKindAndWritesTheSameBytes) {
    const Bytes file = WithHeader(EveryKindBody());
    // Same arguments as the strict case in HeaderRules, which refuses a wrong length and trailing
    // bytes; here both match.
    const FormStream stream = ReadFormStream(file, "welcome.dfm", FormHeaderRule::kRequired, true);

    ASSERT_TRUE(stream.header);
    EXPECT_EQ(stream.header->name, "TFRMWELCOME");
    EXPECT_EQ(stream.header->memoryFlags, 0x1030);
    EXPECT_EQ(stream.root.className, "TPoolTemplate");
    EXPECT_EQ(stream.root.name, "frmWelcome");
    const auto& p = stream.root.properties;
    // One entry per property written in EveryKindBody, so p[3] is Left, p[14] Columns and p[19]
    // Big.
    ASSERT_EQ(p.size(), 22u);
    EXPECT_EQ(p[1].name, "Items.Strings");
    ASSERT_EQ(p[1].value.items.size(), 2u);
    EXPECT_EQ(p[1].value.items[1].integer, -2);
    EXPECT_EQ(p[3].value.integer, -32767);
    EXPECT_EQ(p[4].value.integer, -1);
    EXPECT_EQ(p[9].value.kind, ValueKind::kTrue);
    EXPECT_EQ(p[10].value.bytes, "BMx");
    EXPECT_EQ(p[11].value.names, (std::vector<std::string>{"akLeft", "akTop"}));
    ASSERT_EQ(p[14].value.collection.size(), 2u);
    EXPECT_FALSE(p[14].value.collection[0].order);
    EXPECT_EQ(p[14].value.collection[1].order->integer, 7);
    EXPECT_EQ(p[16].value.integer, 12345);
    EXPECT_EQ(p[18].value.wide, u"\u00E9\u4E2D");
    EXPECT_EQ(p[19].value.integer, std::int64_t{1} << 32);

    ASSERT_EQ(stream.root.children.size(), 1u);
    const FormComponent& panel = stream.root.children[0];
    EXPECT_TRUE(panel.hasPrefix);
    EXPECT_EQ(panel.prefixFlags, kPrefixChildPosition);
    EXPECT_EQ(panel.childPosition->integer, 3);
    EXPECT_EQ(panel.properties[0].name, "Font.Name");
    ASSERT_EQ(panel.children.size(), 1u);
    EXPECT_EQ(panel.children[0].className, "TLabel");

    // Writing what was read must give back every input byte, header and child prefix included.
    EXPECT_EQ(WriteFormStream(stream), file);
}

TEST(FormStream, HeaderRules) {
    const Bytes body = EveryKindBody();
    // A body starting with "TPF0" reads with no header under kNone and under kDetect; kDetect
    // finds the header when the 0xFF marker leads.
    EXPECT_FALSE(ReadFormStream(body, "own", FormHeaderRule::kNone).header);
    EXPECT_FALSE(ReadFormStream(body, "own", FormHeaderRule::kDetect).header);
    EXPECT_TRUE(ReadFormStream(WithHeader(body), "f", FormHeaderRule::kDetect).header);
    // A stream read with no header is written with no header.
    EXPECT_EQ(WriteFormStream(ReadFormStream(body, "own", FormHeaderRule::kNone)), body);

    // The engine skips the header by its name and ignores its length and what follows the form.
    StreamBuilder loose;
    loose.Header("X", 999999);
    loose.bytes.insert(loose.bytes.end(), body.begin(), body.end());
    loose.Raw("trailing");
    EXPECT_NO_THROW(ReadFormStream(loose.bytes, "f"));
    EXPECT_THROW(ReadFormStream(loose.bytes, "f", FormHeaderRule::kRequired, true),
                 FormStreamError);
}

struct BadStream {
    const char* label;
    Bytes bytes;
    std::size_t offset;
    const char* reasonPart;
};

std::vector<BadStream> BadStreams() {
    auto form = [](auto&& addProperties) {
        StreamBuilder b;
        b.Raw("TPF0").Short("TPoolTemplate").Short("F");
        addProperties(b);
        return b.bytes;
    };
    std::vector<BadStream> cases;
    // Errors in the leading bytes report offset 0.
    cases.push_back({"empty file", {}, 0, kInvalidStreamFormat});
    cases.push_back({"wrong first byte", StreamBuilder().Byte(0xFE).U16(10).Raw("X").bytes, 0,
                     kInvalidStreamFormat});
    cases.push_back({"wrong resource type", StreamBuilder().Byte(0xFF).U16(6).Raw("X").bytes, 0,
                     kInvalidStreamFormat});
    // Marker and type take 3 bytes and "ABC" 3 more, so the missing 0 is sought at offset 6, the
    // end of the data.
    cases.push_back({"resource name without its end",
                     StreamBuilder().Byte(0xFF).U16(10).Raw("ABC").bytes, 6, "resource name"});
    // The header is 1 + 2 + 11 name bytes + 1 + 2 + 4 = 21 bytes, so the bad signature is at 21.
    cases.push_back(
        {"no signature", WithHeader(StreamBuilder().Raw("TPF1").bytes), 21, kInvalidStreamFormat});
    for (const ValueKind kind :
         {ValueKind::kBinary, ValueKind::kLString, ValueKind::kWString, ValueKind::kUtf8String}) {
        // "TPF0", the class and the name fill offsets 0 to 19, "P" 20 to 21 and the kind 22, so
        // the oversized length starts at 23.
        cases.push_back({"4 GiB length", form([&](StreamBuilder& b) {
                             b.Short("P").Kind(kind).U32(0xFFFFFFFF).Raw("abc");
                         }),
                         23, "more than the stream holds"});
    }
    // The kind byte lies at 22 in every one-property form.
    cases.push_back({"value kind 22", form([](StreamBuilder& b) { b.Short("P").Byte(22); }), 22,
                     "unknown value kind 22"});
    cases.push_back({"value kind 255", form([](StreamBuilder& b) { b.Short("P").Byte(255); }), 22,
                     "unknown value kind 255"});
    // The length byte 200 is at 23, so the missing text begins at 24.
    cases.push_back({"short string without its end", form([](StreamBuilder& b) {
                         b.Short("P").Kind(ValueKind::kString).Byte(200).Raw("abc");
                     }),
                     24, "200 bytes wanted"});
    // The name length 50 is at 20, and its text would start at 21.
    cases.push_back({"property name without its end",
                     form([](StreamBuilder& b) { b.Byte(50).Raw("Capt"); }), 21,
                     "50 bytes wanted"});
    // After the kind at 22, "akLeft" takes 23 to 29, so the missing end of the set is at 30.
    cases.push_back({"set without its end", form([](StreamBuilder& b) {
                         b.Short("P").Kind(ValueKind::kSet).Short("akLeft");
                     }),
                     30, "a set"});
    // After the collection kind at 22, the order int8 1 takes 23 and 24, and the byte 6 at 25 is
    // not the list kind.
    cases.push_back(
        {"collection item without its list", form([](StreamBuilder& b) {
             b.Short("P").Kind(ValueKind::kCollection).Kind(ValueKind::kInt8).Byte(1).Byte(6);
         }),
         25, "does not start with a list"});
    // The order's kind byte at 23 is a string, not an integer.
    cases.push_back(
        {"collection order that is no integer", form([](StreamBuilder& b) {
             b.Short("P").Kind(ValueKind::kCollection).Kind(ValueKind::kString).Short("x");
         }),
         23, "order is not an integer"});
    // The prefix byte is at 4, so the non-integer position kind is at 5.
    cases.push_back({"child position that is no integer",
                     StreamBuilder().Raw("TPF0").Byte(0xF2).Kind(ValueKind::kTrue).Short("T").bytes,
                     5, "child position"});
    // The length byte at 4 is 0, an empty class name.
    cases.push_back({"component without a class",
                     StreamBuilder().Raw("TPF0").Byte(0).Short("F").Byte(0).Byte(0).bytes, 4,
                     "without a class name"});
    return cases;
}

TEST(FormStream, DamagedStreamsNameTheFileAndOffset) {
    for (const auto& bad : BadStreams()) {
        SCOPED_TRACE(bad.label);
        try {
            // Cases whose bytes start with 'T' have no header and are read with kNone; the rest
            // need the header.
            ReadFormStream(bad.bytes, "page.dfm",
                           bad.bytes.size() > 0 && bad.bytes[0] == 'T' ? FormHeaderRule::kNone
                                                                       : FormHeaderRule::kRequired);
            ADD_FAILURE() << "no error";
        } catch (const FormStreamError& error) {
            EXPECT_EQ(error.File(), "page.dfm");
            EXPECT_EQ(error.Offset(), bad.offset) << error.what();
            EXPECT_NE(error.Reason().find(bad.reasonPart), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("page.dfm: offset "), std::string::npos);
        }
    }
}

// Every cut of the full file, from 0 bytes to one byte short, must throw, and the reported offset
// never lies past the cut.
TEST(FormStream, EveryTruncationIsAnErrorInsideTheFile) {
    const Bytes file = WithHeader(EveryKindBody());
    for (std::size_t size = 0; size < file.size(); ++size) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        try {
            ReadFormStream(cut, "cut.dfm");
            ADD_FAILURE() << "no error at size " << size;
        } catch (const FormStreamError& error) {
            EXPECT_LE(error.Offset(), size);
        }
    }
}

TEST(FormStream, DeepNestingIsBoundedNotAStackOverflow) {
    // 100000 levels in three forms: components each opening a child, lists nested in one property
    // value, and collections whose item list starts another collection property.
    constexpr int kDepth = 100000;
    StreamBuilder components;
    components.Raw("TPF0");
    for (int i = 0; i < kDepth; ++i) components.Short("TPanel").Short("P").Byte(0);
    StreamBuilder lists;
    lists.Raw("TPF0").Short("TPoolTemplate").Short("F").Short("P");
    for (int i = 0; i < kDepth; ++i) lists.Kind(ValueKind::kList);
    StreamBuilder collections;
    collections.Raw("TPF0").Short("TPoolTemplate").Short("F");
    for (int i = 0; i < kDepth; ++i)
        collections.Short("P").Kind(ValueKind::kCollection).Kind(ValueKind::kList);

    for (const Bytes* bytes : {&components.bytes, &lists.bytes, &collections.bytes}) {
        try {
            ReadFormStream(*bytes, "deep.dfm", FormHeaderRule::kNone);
            ADD_FAILURE() << "no error";
        } catch (const FormStreamError& error) {
            EXPECT_NE(error.Reason().find("nesting deeper"), std::string::npos) << error.what();
        }
    }

    // Exactly at the limit still loads.
    StreamBuilder atLimit;
    atLimit.Raw("TPF0");
    // kMaxFormNesting + 1 components each open with an empty property list, then as many 0 bytes
    // close their child lists, one per component.
    for (int i = 0; i <= kMaxFormNesting; ++i) atLimit.Short("TPanel").Short("P").Byte(0);
    for (int i = 0; i <= kMaxFormNesting; ++i) atLimit.Byte(0);
    EXPECT_NO_THROW(ReadFormStream(atLimit.bytes, "deep.dfm", FormHeaderRule::kNone));
}

// Each value is refused with invalid_argument: 256 bytes do not fit a short string, 300 does not
// fit int8, the property name is empty, and the child-position flag is set with no position value.
TEST(FormStream, WriterRefusesWhatTheFormatCannotHold) {
    FormStream stream;
    stream.root.className = "TPoolTemplate";
    stream.root.properties.push_back(
        {"Caption", MakeBytes(ValueKind::kString, std::string(256, 'x'))});
    EXPECT_THROW(WriteFormStream(stream), std::invalid_argument);
    stream.root.properties[0] = {"Tag", MakeInteger(300, ValueKind::kInt8)};
    EXPECT_THROW(WriteFormStream(stream), std::invalid_argument);
    stream.root.properties[0] = {"", MakeValue(ValueKind::kTrue)};
    EXPECT_THROW(WriteFormStream(stream), std::invalid_argument);
    stream.root.properties.clear();
    stream.root.children.push_back({});
    stream.root.children[0].className = "TLabel";
    stream.root.children[0].hasPrefix = true;
    stream.root.children[0].prefixFlags = kPrefixChildPosition;  // without its position
    EXPECT_THROW(WriteFormStream(stream), std::invalid_argument);
}

}  // namespace
}  // namespace kel
