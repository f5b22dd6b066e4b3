// dfmc: binary -> text -> binary gives the same bytes for every value kind and every odd corner
// the stream allows (integers wider than needed, floats no decimal holds, identifiers that look
// like keywords, names that are no identifiers, prefix flags); mistakes in a text form are
// reported at their line; the author's checks; the command line's exit codes and files.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>

#include "engine/dialogs/form_stream.h"
#include "tests/unit/tools/tools_test_support.h"
#include "tools/common/file_io.h"
#include "tools/dfmc/dfmc_cli.h"
#include "tools/dfmc/form_compiler.h"
#include "tools/dfmc/form_text.h"

namespace kel::tools {
namespace {

FormValue Float(ValueKind kind, const std::string& bytes) { return MakeBytes(kind, bytes); }

// Copies the object representation of value, in host byte order, into a string of exactly sizeof
// value bytes, e.g. 4 for a float and 8 for a double; memcpy reads the bits without any
// conversion.
template <typename T>
std::string BytesOf(T value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

FormProperty Prop(std::string name, FormValue value) { return {std::move(name), std::move(value)}; }

// Builds the stream for the round-trip test: an unusual header, a root whose properties must come
// back in this exact order with their exact kinds and bytes, and nested children with odd names,
// prefix flags and positions.
FormStream OddStream() {
    FormStream stream;
    // The header name differs from the upper-cased class name that text without a header yields
    // (see TextFormReadsAsDocumented), so the text form has to carry it to give back these bytes.
    stream.header = FormResourceHeader{"SOMETHINGELSE", 0x0030, 0};
    FormComponent& root = stream.root;
    root.className = "TPoolTemplate";
    root.name = "frmOdd";
    auto& p = root.properties;
    p.push_back(Prop("Null", MakeValue(ValueKind::kNull)));
    p.push_back(Prop("Small", MakeInteger(5, ValueKind::kInt32)));  // wider than needed
    // The minimum of each width: -128 is the smallest int8, and the int32 and int64 minimums have
    // no positive counterpart in their own type.
    p.push_back(Prop("Min8", MakeInteger(-128, ValueKind::kInt8)));
    p.push_back(
        Prop("Min32", MakeInteger(std::numeric_limits<std::int32_t>::min(), ValueKind::kInt32)));
    p.push_back(
        Prop("Min64", MakeInteger(std::numeric_limits<std::int64_t>::min(), ValueKind::kInt64)));
    // An int64 holding 5 must stay int64 after the trip, like Small above.
    p.push_back(Prop("Five64", MakeInteger(5, ValueKind::kInt64)));
    // Extended values are 10 raw bytes. The length argument is needed because the literals contain
    // NUL bytes, where the char-pointer constructor would stop.
    p.push_back(Prop("ExtHalf",
                     Float(ValueKind::kExtended, std::string("\0\0\0\0\0\0\0\x80\xFE\x3F", 10))));
    p.push_back(Prop("ExtPrecise",
                     Float(ValueKind::kExtended, std::string("\x01\0\0\0\0\0\0\x80\xFF\x3F", 10))));
    p.push_back(
        Prop("ExtNegZero", Float(ValueKind::kExtended, std::string("\0\0\0\0\0\0\0\0\0\x80", 10))));
    p.push_back(Prop("ExtHuge",
                     Float(ValueKind::kExtended, std::string("\0\0\0\0\0\0\0\x80\xFE\x7F", 10))));
    // 0.1f and 1/3 have no short exact decimal, and NaN, the smallest denormal and negative
    // infinity lie outside ordinary decimal notation, yet every bit must survive.
    p.push_back(Prop("SingleTenth", Float(ValueKind::kSingle, BytesOf(0.1f))));
    p.push_back(Prop("SingleNaN",
                     Float(ValueKind::kSingle, BytesOf(std::numeric_limits<float>::quiet_NaN()))));
    p.push_back(Prop("DoubleThird", Float(ValueKind::kDouble, BytesOf(1.0 / 3))));
    p.push_back(Prop("DoubleDenormal", Float(ValueKind::kDouble,
                                             BytesOf(std::numeric_limits<double>::denorm_min()))));
    p.push_back(Prop("DoubleInf",
                     Float(ValueKind::kDouble, BytesOf(-std::numeric_limits<double>::infinity()))));
    // A date travels as a double's 8 bytes, just as kDouble does.
    p.push_back(Prop("When", Float(ValueKind::kDate, BytesOf(45000.25))));
    // Currency values are built through MakeInteger, including the int64 minimum.
    p.push_back(Prop("Money", MakeInteger(-12345, ValueKind::kCurrency)));
    p.push_back(Prop("MoneyMin",
                     MakeInteger(std::numeric_limits<std::int64_t>::min(), ValueKind::kCurrency)));
    // Identifiers that would read as something else in text: a word spelled like the True value
    // (kTrue is a separate kind, see "end" below), one with a space and one with a dot.
    p.push_back(Prop("IdentTrue", MakeBytes(ValueKind::kIdent, "True")));
    p.push_back(Prop("IdentOdd", MakeBytes(ValueKind::kIdent, "two words")));
    p.push_back(Prop("IdentDotted", MakeBytes(ValueKind::kIdent, "Form1.Edit1")));
    // An empty string, then quotes, CR LF, a tab and a byte above 0x7F, all of which text must
    // escape and restore.
    p.push_back(Prop("Empty", MakeBytes(ValueKind::kString, "")));
    p.push_back(Prop("Quote", MakeBytes(ValueKind::kString, "it's \"x\"\r\n\t\xE9")));
    // An LString short enough for a short string must keep its long kind; the second is 301 bytes,
    // past the 255 a short string allows, and ends in a quote.
    p.push_back(Prop("LongShort", MakeBytes(ValueKind::kLString, "short but long")));
    p.push_back(Prop("Long", MakeBytes(ValueKind::kLString, std::string(300, 'a') + "'")));
    p.push_back(Prop("Utf", MakeBytes(ValueKind::kUtf8String, "caf\xC3\xA9")));
    // Wide strings fill the u16string member; WideAscii is pure ASCII yet must stay wide.
    FormValue wideAscii = MakeValue(ValueKind::kWString);
    wideAscii.wide = u"plain";
    p.push_back(Prop("WideAscii", wideAscii));
    FormValue wide = MakeValue(ValueKind::kWString);
    // The length 4 is needed because the literal holds a NUL: one non-ASCII code unit, a quote, a
    // NUL and 'x'.
    wide.wide = std::u16string(u"\u4E2D'\0x", 4);
    p.push_back(Prop("Wide", wide));
    // A 100-byte binary block and an empty one.
    p.push_back(Prop("Binary", MakeBytes(ValueKind::kBinary, std::string(100, '\x5A'))));
    p.push_back(Prop("EmptyBinary", MakeBytes(ValueKind::kBinary, "")));
    // Set members include one with a space and one spelled like the keyword end; the property name
    // itself is dotted.
    FormValue set = MakeValue(ValueKind::kSet);
    set.names = {"fsBold", "with space", "end"};
    p.push_back(Prop("Font.Style", set));
    p.push_back(Prop("EmptySet", MakeValue(ValueKind::kSet)));
    // A list mixing a string, an empty nested list and 300 as int16.
    FormValue list = MakeValue(ValueKind::kList);
    list.items = {MakeBytes(ValueKind::kString, "a"), MakeValue(ValueKind::kList),
                  MakeInteger(300, ValueKind::kInt16)};
    p.push_back(Prop("Items.Strings", list));
    // The first collection item has no leading value and one property; the second has an int16
    // leading value of 2 and no properties.
    FormValue collection = MakeValue(ValueKind::kCollection);
    collection.collection.push_back(
        {std::nullopt, {Prop("Width", MakeInteger(40, ValueKind::kInt8))}});
    collection.collection.push_back({MakeInteger(2, ValueKind::kInt16), {}});
    p.push_back(Prop("Columns", collection));
    p.push_back(Prop("EmptyCollection", MakeValue(ValueKind::kCollection)));
    p.push_back(Prop("end", MakeValue(ValueKind::kTrue)));  // a property named like a keyword
    // A property name that is no identifier, then a nil value.
    p.push_back(Prop("odd name", MakeValue(ValueKind::kFalse)));
    p.push_back(Prop("Nothing", MakeValue(ValueKind::kNil)));

    // The first child has an empty name and a prefix byte whose flags are all zero; the text must
    // still record that a prefix is present.
    FormComponent child;
    child.className = "TPanel";
    child.name = "";
    child.hasPrefix = true;
    child.prefixFlags = 0;  // a prefix byte without flags
    FormComponent grandchild;
    grandchild.className = "TLabel";
    grandchild.name = "object";
    grandchild.hasPrefix = true;
    // The grandchild is named like the keyword object, and its flags carry an extra bit 8 beside
    // the named ones; its position is an int32 where a narrower kind would do.
    grandchild.prefixFlags = kPrefixChildPosition | kPrefixInherited | kPrefixInline | 8;
    grandchild.childPosition = MakeInteger(7, ValueKind::kInt32);
    child.children.push_back(grandchild);
    FormComponent inherited;
    inherited.className = "TButton";
    inherited.name = "Button1";
    inherited.hasPrefix = true;
    inherited.prefixFlags = kPrefixInherited | kPrefixChildPosition;
    inherited.childPosition = MakeInteger(1, ValueKind::kInt8);
    root.children = {child, inherited};
    return stream;
}

// Copies the written bytes into a std::string so EXPECT_EQ can compare and print them.
std::string ToString(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(Dfmc, BinaryToTextToBinaryKeepsEveryByte) {
    for (const bool withHeader : {true, false}) {
        FormStream stream = OddStream();
        // Dropping the header covers a stream without one as well.
        if (!withHeader) stream.header.reset();
        const std::string binary = ToString(WriteFormStream(stream));
        Diagnostics diagnostics;
        const auto text = DecompileForm(binary, "odd.dfm", diagnostics);
        ASSERT_TRUE(text) << diagnostics.Text();
        const ParsedForm parsed = ParseFormText(*text, "odd.txt", diagnostics);
        ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.Text() << "\n" << *text;
        EXPECT_EQ(ToString(WriteFormStream(parsed.stream)), binary) << *text;
    }
}

TEST(Dfmc, TextFormReadsAsDocumented) {
    const std::string text =
        "object frmWelcome: TPoolTemplate\n"
        "  Caption = 'It''s '#13#10'two' +\n"
        "    ' more'\n"
        "  Tag = 300\n"
        "  Items.Strings = (\n"
        "    'one'\n"
        "    'two')\n"
        "  Anchors = [akLeft, akTop]\n"
        "  Picture.Data = {\n"
        "    0A0b}\n"
        "  object Next: TButton [3]\n"
        "    Tag = 1\n"
        "  end\n"
        "end\n";
    Diagnostics diagnostics;
    const ParsedForm form = ParseFormText(text, "w.dfm", diagnostics);
    ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.Text();
    ASSERT_TRUE(form.stream.header);
    // With no header written in the text, its name is the root's class name upper-cased.
    EXPECT_EQ(form.stream.header->name, "TPOOLTEMPLATE");
    const auto& p = form.stream.root.properties;
    EXPECT_EQ(p[0].value.bytes, "It's \r\ntwo more");
    // 300 does not fit int8 (see the error cases), so the parser picks int16.
    EXPECT_EQ(p[1].value.kind, ValueKind::kInt16);
    EXPECT_EQ(p[2].value.items.size(), 2u);
    EXPECT_EQ(p[3].value.names, (std::vector<std::string>{"akLeft", "akTop"}));
    EXPECT_EQ(p[4].value.bytes, "\x0A\x0B");
    // Each property's line is the one where it starts: Caption begins on 2 though it ends on 3,
    // and Items.Strings on 5 though it spans to 7.
    EXPECT_EQ(form.lines.propertyLines, (std::vector<int>{2, 4, 5, 8, 9}));
    const FormComponent& next = form.stream.root.children.at(0);
    // A bracketed [3] after the class sets only the child-position flag and stores 3 as the
    // position.
    EXPECT_EQ(next.prefixFlags, kPrefixChildPosition);
    EXPECT_EQ(next.childPosition->integer, 3);
    // The child's object line is 11 and its Tag is on 12, with lines counted from 1.
    EXPECT_EQ(form.lines.children.at(0).line, 11);
    EXPECT_EQ(form.lines.children.at(0).propertyLines, std::vector<int>{12});
}

// One broken text and the exact first diagnostic it must produce, in the form file:line: message.
struct TextErrorCase {
    const char* label;
    const char* text;
    const char* expected;  // the first diagnostic, formatted
};

TEST(Dfmc, TextMistakesAreReportedAtTheirLine) {
    const TextErrorCase cases[] = {
        {"no object", "Caption = 'x'\n", "f.dfm:1: expected 'object', found 'Caption'"},
        {"no end", "object F: TPoolTemplate\n  Tag = 1\n", "f.dfm:1: 'F' has no 'end'"},
        {"string without its end", "object F: TPoolTemplate\n  Caption = 'abc\nend\n",
         "f.dfm:2: a string without its closing quote"},
        {"value missing", "object F: TPoolTemplate\n  Caption =\nend\n",
         "f.dfm:3: expected a value, found 'end'"},
        {"odd hex", "object F: TPoolTemplate\n  P = {ABC}\nend\n",
         "f.dfm:2: binary data must be pairs of hex digits up to '}'"},
        {"integer too wide", "object F: TPoolTemplate\n  P = 300:int8\nend\n",
         "f.dfm:2: 300 does not fit :int8"},
        {"unknown kind", "object F: TPoolTemplate\n  P = 'x':fancy\nend\n",
         "f.dfm:2: unknown string kind ':fancy' (short, long, wide or utf8)"},
        {"character code too big", "object F: TPoolTemplate\n  P = #70000\nend\n",
         "f.dfm:2: expected a character code (0 to 65535)"},
        {"short string too long",
         "object F: TPoolTemplate\n  P = #0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0"
         "#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0"
         "#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0"
         "#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0"
         "#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0"
         "#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0"
         "#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0:"
         "short\nend\n",
         "f.dfm:2: a short string longer than 255 characters"},
        {"position without flag 2",
         "object F: TPoolTemplate\n  object B: TButton [1] flags 1\n  end\nend\n",
         "f.dfm:2: flag 2 and a child position go together"},
        {"trailing text", "object F: TPoolTemplate\nend\nend\n",
         "f.dfm:3: text after the form's closing end"},
    };
    // Each case must fail to compile and report at least one diagnostic; only the first is
    // compared, so later follow-on messages may differ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Diagnostics diagnostics;
        EXPECT_FALSE(CompileFormText(c.text, "f.dfm", diagnostics));
        ASSERT_FALSE(diagnostics.All().empty());
        EXPECT_EQ(FormatDiagnostic(diagnostics.All()[0]), c.expected);
    }
}

// 100000 opening object lines with no end at all: the depth limit must trigger before any
// missing-end error, and the same holds for 100000 open list brackets. Only the "nesting deeper"
// wording is checked.
TEST(Dfmc, DeepTextNestingIsAnErrorNotAStackOverflow) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "object P: TPanel\n";
    Diagnostics diagnostics;
    EXPECT_FALSE(CompileFormText(text, "deep.dfm", diagnostics));
    EXPECT_NE(diagnostics.Text().find("nesting deeper"), std::string::npos);
    std::string lists = "object F: TPoolTemplate\n  P = ";
    lists.append(100000, '(');
    Diagnostics listDiagnostics;
    EXPECT_FALSE(CompileFormText(lists, "deep.dfm", listDiagnostics));
    EXPECT_NE(listDiagnostics.Text().find("nesting deeper"), std::string::npos);
}

TEST(Dfmc, AuthorChecks) {
    const std::string text =
        "object F: TPoolTemplate\n"   // 1
        "  Caption = 'x'\n"           // 2
        "  Colour = clRed\n"          // 3
        "  object A: TWidget\n"       // 4
        "  end\n"                     // 5
        "  object Edit1: TEdit\n"     // 6
        "    Hint = 7\n"              // 7
        "    Font.Nmae = 'Tahoma'\n"  // 8
        "  end\n"                     // 9
        "  object edit1: TBitBtn\n"   // 10
        "    Tag = 'one'\n"           // 11
        "    Glyph.Data = {00}\n"     // 12
        "  end\n"                     // 13
        "end\n";
    Diagnostics diagnostics;
    EXPECT_FALSE(CompileFormText(text, "c.dfm", diagnostics));
    EXPECT_EQ(
        diagnostics.Text(),
        "c.dfm:3: warning: TPoolTemplate has no property Colour; the engine skips it\n"
        "c.dfm:4: unknown control class TWidget: the engine creates only its registered classes\n"
        "c.dfm:7: the Hint of Edit1 must be a string (it names the variable)\n"
        "c.dfm:8: warning: TEdit has no property Font.Nmae; the engine skips it\n"
        "c.dfm:10: a second component named edit1 (the first is on line 6)\n"
        "c.dfm:11: the Tag of edit1 must be an integer (it selects the role)\n"
        "c.dfm:1: warning: no control ends this page (Tag 1 next, 2 back, 3 cancel or 5 "
        "custom on a label, button, image or shape): shown modal, the user cannot leave it\n");
}

// Font.Name is a known property, and a Tag 1 button nested inside a panel still ends the page, so
// no message at all is expected.
TEST(Dfmc, ACleanPageCompilesWithoutMessages) {
    const std::string text =
        "object F: TPoolTemplate\n"
        "  Caption = 'Welcome'\n"
        "  Font.Name = 'Tahoma'\n"
        "  object Panel1: TPanel\n"
        "    object Next: TBitBtn\n"  // a bitmap button is a button: its Tag 1 ends the page
        "      Tag = 1\n"
        "      Glyph.Data = {00}\n"
        "    end\n"
        "  end\n"
        "end\n";
    Diagnostics diagnostics;
    EXPECT_TRUE(CompileFormText(text, "ok.dfm", diagnostics));
    EXPECT_EQ(diagnostics.Text(), "");
}

TEST(Dfmc, CommandLine) {
    test::ScratchFolder folder("dfmc");
    const std::string good =
        "object F: TPoolTemplate\n  object B: TButton\n    Tag = 1\n  end\nend\n";
    const std::string warned = "object F: TPoolTemplate\n  Bogus = 1\nend\n";
    ASSERT_TRUE(WriteWholeFile(folder / "good.txt", good).ok);
    ASSERT_TRUE(WriteWholeFile(folder / "warned.txt", warned).ok);
    ASSERT_TRUE(WriteWholeFile(folder / "bad.dfm", std::string("\xFF\x0A\x00X\x00", 5)).ok);
    // Each run gets fresh streams; err, when given, receives the error output.
    auto run = [](std::vector<std::string> args, std::string* err = nullptr) {
        std::ostringstream out, errors;
        const int code = RunDfmc(args, out, errors);
        if (err) *err = errors.str();
        return code;
    };
    std::string err;
    EXPECT_EQ(run({folder / "good.txt", "-o", folder / "good.dfm"}), 0);
    EXPECT_EQ(run({folder / "good.dfm", "-o", folder / "back.txt"}), 0);
    EXPECT_EQ(ReadWholeFile(folder / "back.txt", nullptr), good);
    // Warnings leave the exit code at 0 and go to the error stream; --strict turns them into
    // failure.
    EXPECT_EQ(run({folder / "warned.txt"}, &err), 0);
    EXPECT_NE(err.find("warned.txt:2: warning"), std::string::npos);
    EXPECT_EQ(run({folder / "warned.txt", "--strict"}), 1);
    // The 5-byte bad.dfm ends at offset 5 inside the resource header; a failed conversion must not
    // create its output file.
    EXPECT_EQ(run({folder / "bad.dfm", "-o", folder / "bad.txt"}, &err), 1);
    EXPECT_NE(err.find("bad.dfm: offset 5: the stream ends inside the resource header"),
              std::string::npos)
        << err;
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.txt"));
    // A missing input, no arguments, two bare arguments and an unknown option all exit with 1.
    EXPECT_EQ(run({folder / "missing.txt"}), 1);
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(run({"a", "b"}), 1);
    EXPECT_EQ(run({"a", "--what"}), 1);
}

}  // namespace
}  // namespace kel::tools
