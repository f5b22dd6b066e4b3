// The engine message table file: the first block, language entries, short blocks.
#include "engine/script/engine_messages.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

// Builds one table block of `lines` CRLF-ended lines, each made of the tag and its 1-based number.
// Block("de", 3) gives "de1\r\nde2\r\nde3\r\n". The default length is one full block.
std::string Block(const std::string& tag, int lines = EngineMessages::kBlockLines) {
    std::string text;
    for (int n = 1; n <= lines; ++n) text += tag + std::to_string(n) + "\r\n";
    return text;
}

// Get counts from 1. Indexes 0 and 116 lie outside the table and answer empty, and entry 54 has an
// empty default text.
TEST(EngineMessages, DefaultsAreTheEnglishTexts) {
    EngineMessages messages;
    EXPECT_EQ(messages.Get(2), "Setup resource not found");
    EXPECT_EQ(messages.Get(5), "Runtime error in install: ");
    EXPECT_EQ(messages.Get(54), "");
    EXPECT_EQ(messages.Get(115), "Entire feature will be &unavailable");
    EXPECT_EQ(messages.Get(0), "");
    EXPECT_EQ(messages.Get(116), "");
}

// The language name is matched without regard to case, so "german" finds "German". The matching
// block's texts then replace those of the first block.
TEST(EngineMessages, FirstBlockThenTheMatchingLanguage) {
    EngineMessages messages;
    messages.LoadMessageTable(
        Block("base") + "German\r\n" + Block("de") + "French\r\n" + Block("fr"), "german");
    EXPECT_EQ(messages.Get(2), "de2");
    EXPECT_EQ(messages.Get(100), "");  // lines 91-111 are ignored
    EXPECT_EQ(messages.Get(112), "de112");
}

// When no name matches "Danish", the texts of the last block read, the French one, stay in place.
TEST(EngineMessages, WithoutAMatchTheLastBlockStays) {
    EngineMessages messages;
    messages.LoadMessageTable(
        Block("base") + "German\r\n" + Block("de") + "French\r\n" + Block("fr"), "Danish");
    EXPECT_EQ(messages.Get(2), "fr2");
}

// A three-line block replaces entries 1 to 3 only, and entry 4 keeps its default English text.
TEST(EngineMessages, ShortBlockKeepsTheTextsItLacks) {
    EngineMessages messages;
    messages.LoadMessageTable(Block("x", 3), "English");
    EXPECT_EQ(messages.Get(3), "x3");
    EXPECT_EQ(messages.Get(4), "Setup database not found");
}

}  // namespace
}  // namespace kel
