// The installed product's source list: the packed product code, and the update before a removal
// over an in-memory registry (the prefix of LastUsedSource kept, the media package moved, the
// numbered network sources continued after the highest one, missing keys never made).
#include "engine/installer/source_list.h"

#include <gtest/gtest.h>

#include "support/fake_system.h"

namespace kel::testing {
namespace {

// The tests run UpdateSourceList against one MemoryRegistry that is passed as both of its registry
// arguments, so writes through either one land in the same store. Plant seeds a source list under
// a given root with a prefixed LastUsedSource, a media package, and net values 1 and 3. Update
// then passes three sources: the cache folder, its data subfolder and a media path. The list keys
// embed the packed form of kProduct, which must equal what PackedProductCode returns for it.
constexpr const char* kProduct = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}";
constexpr const char* kUserList =
    "SOFTWARE\\Microsoft\\Installer\\Products\\87654321CBA90FED21436587A9CBED0F\\SourceList\\";
constexpr const char* kMachineList =
    "Installer\\Products\\87654321CBA90FED21436587A9CBED0F\\SourceList\\";

TEST(PackedProductCode, PacksEachGroupAsTheInstallerDoes) {
    // Worked packing: the first three groups are reversed whole (12345678 becomes 87654321, 9ABC
    // becomes CBA9, DEF0 becomes 0FED). The last two groups have each byte pair swapped (1234
    // becomes 2143, 56789ABCDEF0 becomes 6587A9CBED0F).
    EXPECT_EQ(PackedProductCode(kProduct), "87654321CBA90FED21436587A9CBED0F");
    // The rejected inputs are an empty string, a code without braces, a non-hex G, and a + where a
    // hyphen belongs.
    for (const char* bad :
         {"", "12345678-9ABC-DEF0-1234-56789ABCDEF0", "{12345678-9ABC-DEF0-1234-56789ABCDEFG}",
          "{12345678-9ABC-DEF0-1234+56789ABCDEF0}"}) {
        EXPECT_FALSE(PackedProductCode(bad)) << bad;
    }
}

class SourceListTest : public ::testing::Test {
  protected:
    void Plant(RegistryRoot root, const std::string& list) {
        // The "n;1;" prefix before the path is what the update must keep.
        registry.SetText(root, list, "LastUsedSource", "n;1;D:\\old\\");
        registry.SetText(root, list + "Media\\", "MediaPackage", "\\old\\");
        registry.SetText(root, list + "Net\\", "1", "D:\\old\\");
        registry.SetText(root, list + "Net\\", "3", "D:\\older\\");
    }
    void Update(bool ntFamily = true) {
        UpdateSourceList(registry, registry, kProduct,
                         {"C:\\cache\\", "C:\\cache\\data\\", "\\media\\"}, ntFamily);
    }
    RegistryValue Value(RegistryRoot root, const std::string& key, const std::string& name) {
        return registry.ReadValue(root, key, name, 0);
    }

    MemoryRegistry registry;
};

TEST_F(SourceListTest, BothRegistrationsPointAtTheCurrentSources) {
    Plant(RegistryRoot::kCurrentUser, kUserList);
    Plant(RegistryRoot::kClassesRoot, kMachineList);
    Update();
    for (const auto& [root, list] : {std::pair{RegistryRoot::kCurrentUser, kUserList},
                                     std::pair{RegistryRoot::kClassesRoot, kMachineList}}) {
        const std::string key = list;
        // The prefix stays, the path becomes the first source, and the data ends in a NUL.
        EXPECT_EQ(Value(root, key, "LastUsedSource").data, std::string("n;1;C:\\cache\\") + '\0');
        EXPECT_EQ(Value(root, key, "LastUsedSource").type, kRegistryExpandString);
        EXPECT_EQ(registry.ReadText(root, key + "Media\\", "MediaPackage", 0).text, "\\media\\");
        // Values 1 and 3: the next two are 4 and 5, the gap stays.
        EXPECT_EQ(registry.ReadText(root, key + "Net\\", "4", 0).text, "C:\\cache\\");
        EXPECT_EQ(registry.ReadText(root, key + "Net\\", "5", 0).text, "C:\\cache\\data\\");
        // Numbering goes on after the highest value, so the gap at 2 is never filled.
        EXPECT_FALSE(registry.ReadText(root, key + "Net\\", "2", 0).Found());
    }
}

// A product registered per machine only: the user's keys are missing and never made.
TEST_F(SourceListTest, MissingKeysAreSkippedAndNeverCreated) {
    Plant(RegistryRoot::kClassesRoot, kMachineList);
    // With ntFamily false, LastUsedSource is written as a plain string instead of an expandable
    // one.
    Update(false);
    EXPECT_FALSE(registry.HasKey(RegistryRoot::kCurrentUser, kUserList));
    EXPECT_EQ(Value(RegistryRoot::kClassesRoot, kMachineList, "LastUsedSource").type,
              kRegistryString);

    // A list without a media package, a net key or a prefix.
    MemoryRegistry bare;
    // The value has no prefix, so the whole value is replaced by the first source.
    bare.SetText(RegistryRoot::kCurrentUser, kUserList, "LastUsedSource", "D:\\old\\");
    // The media key exists but has no MediaPackage value, and the expectation shows that none is
    // added. Net is absent and stays absent.
    bare.AddKey(RegistryRoot::kCurrentUser, std::string(kUserList) + "Media\\");
    UpdateSourceList(bare, bare, kProduct, {"C:\\cache\\", "C:\\d\\", "\\m\\"}, true);
    EXPECT_EQ(bare.ReadText(RegistryRoot::kCurrentUser, kUserList, "LastUsedSource", 0).text,
              "C:\\cache\\");
    EXPECT_FALSE(bare.ReadText(RegistryRoot::kCurrentUser, std::string(kUserList) + "Media\\",
                               "MediaPackage", 0)
                     .Found());
    EXPECT_FALSE(bare.HasKey(RegistryRoot::kCurrentUser, std::string(kUserList) + "Net\\"));
}

TEST_F(SourceListTest, AnEmptyNetListStartsAtOneAndNamesThatAreNoNumbersAreIgnored) {
    registry.AddKey(RegistryRoot::kCurrentUser, std::string(kUserList) + "Net\\");
    // The name "x9" does not parse as a number, so it does not count toward the highest value and
    // numbering starts at 1.
    registry.SetText(RegistryRoot::kCurrentUser, std::string(kUserList) + "Net\\", "x9", "y");
    Update();
    EXPECT_EQ(
        registry.ReadText(RegistryRoot::kCurrentUser, std::string(kUserList) + "Net\\", "1", 0)
            .text,
        "C:\\cache\\");
    EXPECT_EQ(
        registry.ReadText(RegistryRoot::kCurrentUser, std::string(kUserList) + "Net\\", "2", 0)
            .text,
        "C:\\cache\\data\\");
}

}  // namespace
}  // namespace kel::testing
