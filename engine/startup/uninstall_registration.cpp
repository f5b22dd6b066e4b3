// The uninstall entries of an installed product (see uninstall_registration.h).
#include "engine/startup/uninstall_registration.h"

#include "engine/base/text_rules.h"
#include "engine/script/script_error.h"
#include "engine/startup/cache_location.h"
#include "engine/startup/uninstall_entry.h"

namespace kel {
namespace {

constexpr std::array<const char*, 6> kHeaderValueNames = {
    "Publisher", "Contact", "HelpLink", "URLUpdateInfo", "Comments", "DisplayVersion"};

std::string NotAnIntegerText(std::string_view field) {
    return "'" + std::string(field) + "' is not a valid integer value";
}

}  // namespace

std::array<std::uint32_t, 2> VersionMajorMinor(std::string_view version) {
    std::array<std::uint32_t, 2> numbers{0, 0};
    std::size_t start = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (start > version.size()) break;
        const std::size_t dot = version.find('.', start);
        const std::string_view field = version.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        const std::optional<std::int32_t> value = ParseInt32(field);
        if (value) {
            numbers[i] = static_cast<std::uint32_t>(*value);
        } else if (dot != std::string_view::npos) {
            throw ScriptError(NotAnIntegerText(field));
        }
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return numbers;
}

std::string CollapseDoubledBackslashes(std::string_view path) {
    std::string collapsed;
    std::size_t at = 0;
    if (path.starts_with("\\\\")) {
        collapsed = "\\\\";
        at = path.find_first_not_of('\\');
        if (at == std::string_view::npos) return collapsed;
    }
    for (; at < path.size(); ++at) {
        if (path[at] == '\\' && !collapsed.empty() && collapsed.back() == '\\') continue;
        collapsed.push_back(path[at]);
    }
    return collapsed;
}

RegistryRoot UninstallRoot(const UninstallFacts& facts) {
    return facts.allUsers || !facts.ntFamily ? RegistryRoot::kLocalMachine
                                             : RegistryRoot::kCurrentUser;
}

std::vector<RegistryEntry> UninstallEntries(const UninstallFacts& facts) {
    // First, so that a version that cannot be read stops everything before a write.
    const std::array<std::uint32_t, 2> version = VersionMajorMinor(facts.headerValues[5]);
    const std::string engine = facts.cacheDir + facts.engineFileName;
    const std::string titleKey = std::string(kUninstallKey) + facts.title;
    std::vector<RegistryEntry> entries;
    auto text = [&entries](const std::string& key, std::string name, std::string_view value) {
        entries.push_back({key, std::move(name), kRegistryString, RegistryStringData(value)});
    };
    if (facts.ntFamily) {
        text(std::string(kUninstallKey) + facts.productCode, std::string(kUninstallStringValue),
             facts.cacheDir + facts.exeBaseName + ".exe");
    }
    text(titleKey, "DisplayIcon", engine);
    text(titleKey, "DisplayName", facts.title);
    text(titleKey, std::string(kUninstallStringValue),
         "\"" + engine + "\"" + std::string(kUninstallCommandSwitches));
    text(titleKey, "ModifyPath", engine);
    for (std::size_t i = 0; i < kHeaderValueNames.size(); ++i) {
        text(titleKey, kHeaderValueNames[i], facts.headerValues[i]);
    }
    entries.push_back({titleKey, "VersionMajor", kRegistryDword, RegistryDwordData(version[0])});
    entries.push_back({titleKey, "VersionMinor", kRegistryDword, RegistryDwordData(version[1])});
    text(titleKey, "InstallLocation", CollapseDoubledBackslashes(facts.targetDir));
    text(std::string(kIdentCacheKey) + facts.productCode, "", facts.cacheDir);
    return entries;
}

bool WriteRegistryEntries(RegistryWriter& registry, RegistryRoot root,
                          const std::vector<RegistryEntry>& entries, std::string& failed) {
    bool all = true;
    std::string createdKey;
    for (const RegistryEntry& entry : entries) {
        if (entry.key != createdKey) {
            registry.CreateKey(root, entry.key, 0);
            createdKey = entry.key;
        }
        if (!registry.WriteValue(root, entry.key, entry.valueName, entry.type, entry.data, 0)) {
            all = false;
            failed += (failed.empty() ? "" : ", ") + entry.key + "\\" + entry.valueName;
        }
    }
    return all;
}

void DeleteUninstallEntries(RegistryWriter& registry, const std::string& title,
                            const std::string& productCode) {
    for (const RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
        // An empty title or code would name the parent key itself.
        if (!title.empty()) registry.DeleteKey(root, std::string(kUninstallKey) + title, 0);
        if (!productCode.empty()) {
            registry.DeleteKey(root, std::string(kIdentCacheKey) + productCode, 0);
        }
    }
}

}  // namespace kel
