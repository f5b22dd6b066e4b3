// The installed product's source list (see source_list.h).
#include "engine/installer/source_list.h"

#include <algorithm>
#include <cstdint>

namespace kel {
namespace {

constexpr const char* kUserProductsKey = "SOFTWARE\\Microsoft\\Installer\\Products\\";
constexpr const char* kMachineProductsKey = "Installer\\Products\\";
constexpr const char* kLastUsedSource = "LastUsedSource";
constexpr const char* kMediaPackage = "MediaPackage";
// More numbered sources than this are not a list the installer made.
constexpr std::int64_t kHighestSourceNumber = 1000000;

// Accepts both letter cases, so a product code with lowercase hex digits packs as written, without
// case folding.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A value name that is a plain decimal number.
std::optional<std::int64_t> SourceNumber(const std::string& name) {
    // Seven digits at most keep the number below 10,000,000, so the sum cannot overflow; longer
    // names and names with signs or spaces do not count as sources.
    if (name.empty() || name.size() > 7) return std::nullopt;
    std::int64_t number = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The three steps run independently on one registration, and the return of each write is dropped,
// so one failed write does not stop the rest.
void UpdateRegistration(RegistryReader& reader, RegistryWriter& writer, RegistryRoot root,
                        const std::string& sourceList, const SourceListFolders& folders,
                        unsigned type) {
    auto write = [&](const std::string& key, const std::string& name, const std::string& text) {
        writer.WriteValue(root, key, name, type, RegistryStringData(text), 0);
    };
    // 1.
    const RegistryText last = reader.ReadText(root, sourceList, kLastUsedSource, 0);
    if (last.KeyFound()) {
        // Only the last ";" counts: with "a;b;old" the prefix is "a;b;" and the value becomes
        // "a;b;" plus the database folder; with no ";" the whole value is replaced.
        const std::size_t separator = last.text.find_last_of(';');
        const std::string prefix =
            separator == std::string::npos ? std::string() : last.text.substr(0, separator + 1);
        write(sourceList, kLastUsedSource, prefix + folders.databaseFolder);
    }
    // 2.
    const std::string media = sourceList + "Media\\";
    // MediaPackage is rewritten only when the value already exists, so it is never added.
    if (reader.ReadValue(root, media, kMediaPackage, 0).lookup == RegistryLookup::kFound) {
        write(media, kMediaPackage, folders.mediaFolder);
    }
    // 3. A missing key lists nothing and takes no value.
    const std::string net = sourceList + "Net\\";
    // Reading the unnamed value tells apart a missing Net key, which ends the update, from a key
    // that exists.
    if (reader.ReadValue(root, net, "", 0).lookup == RegistryLookup::kNoKey) return;
    // Starting at 1 gives an empty Net key the values "1" and "2"; with "1", "2" and "5" present,
    // the highest is 5, so "6" and "7" are written and the gaps are left.
    std::int64_t next = 1;
    for (const std::string& name : writer.ValueNames(root, net, 0)) {
        if (const std::optional<std::int64_t> number = SourceNumber(name)) {
            next = std::max(next, *number + 1);
        }
    }
    // Past the cap, nothing is added to Net, but steps 1 and 2 have already run.
    if (next > kHighestSourceNumber) return;
    write(net, std::to_string(next), folders.databaseFolder);
    write(net, std::to_string(next + 1), folders.dataFolder);
}

}  // namespace

std::optional<std::string> PackedProductCode(std::string_view productCode) {
    if (productCode.size() != 38 || productCode.front() != '{' || productCode.back() != '}') {
        return std::nullopt;
    }
    const std::string_view guid = productCode.substr(1, 36);
    for (std::size_t i = 0; i < guid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Dashes must sit at guid offsets 8, 13, 18 and 23, and every other character must be a
        // hex digit.
        if (dash ? guid[i] != '-' : !IsHexDigit(guid[i])) return std::nullopt;
    }
    std::string packed;
    // The first three groups are reversed: "01234567" becomes "76543210".
    for (const auto& [start, length] : {std::pair{0, 8}, {9, 4}, {14, 4}}) {
        std::string group(guid.substr(start, length));
        std::reverse(group.begin(), group.end());
        packed += group;
    }
    // The last two groups keep their order but swap each pair of characters ("AB12" becomes
    // "BA21"), which gives 32 characters in all.
    for (const auto& [start, length] : {std::pair{19, 4}, {24, 12}}) {
        for (int i = start; i < start + length; i += 2) {
            packed.push_back(guid[i + 1]);
            packed.push_back(guid[i]);
        }
    }
    return packed;
}

void UpdateSourceList(RegistryReader& reader, RegistryWriter& writer,
                      const std::string& productCode, const SourceListFolders& folders,
                      bool ntFamily) {
    const std::optional<std::string> packed = PackedProductCode(productCode);
    if (!packed) return;
    // Every value of both registrations gets this one registry type.
    const unsigned type = ntFamily ? kRegistryExpandString : kRegistryString;
    const std::string tail = *packed + "\\SourceList\\";
    // The user registration is updated before the machine one, and each is skipped on its own when
    // its keys are missing; a malformed product code returned above, and nothing was written.
    UpdateRegistration(reader, writer, RegistryRoot::kCurrentUser, kUserProductsKey + tail, folders,
                       type);
    UpdateRegistration(reader, writer, RegistryRoot::kClassesRoot, kMachineProductsKey + tail,
                       folders, type);
}

}  // namespace kel
