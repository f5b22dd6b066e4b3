// Doubles of the system ports for host tests of the core: an in-memory registry with a 32-bit and
// a 64-bit view, shell folders from a table, fixed system facts and an installer that knows the
// products a test planted; FakeSystem holds one of each.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/ansi_text.h"
#include "engine/platform/installer_query.h"
#include "engine/platform/registry_reader.h"
#include "engine/platform/registry_writer.h"
#include "engine/platform/shell_folders.h"
#include "engine/platform/system_facts.h"
#include "engine/platform/wow64_views.h"

namespace kel::testing {

// Keys and value names compare ignoring case. The view flag 0 reads and writes the 32-bit view, as
// it does for a 32-bit program. Keys to which writes fail (a user without the rights) can be
// planted.
class MemoryRegistry : public RegistryReader, public RegistryWriter {
  public:
    // One record per ReadText or ReadValue call, holding the view flag exactly as the caller
    // passed it, before it is mapped to a view, so tests can check which view the code asked for.
    struct Read {
        RegistryRoot root;
        std::string key;
        std::string valueName;
        unsigned viewFlag;
    };
    // Both reading methods append to this in call order. Writes, deletes and ValueNames add
    // nothing.
    std::vector<Read> reads;

    // Adds only this key, not its parents, unlike CreateKey. The text is what ReadText returns.
    // ReadValue also returns it, as kRegistryString with a NUL appended, unless a typed value of
    // the same name exists.
    void SetText(RegistryRoot root, const std::string& key, const std::string& valueName,
                 std::string text, unsigned view = kRegistryView32) {
        keys_.insert(KeyOf(root, key, view));
        values_[ValueOf(root, key, valueName, view)] = std::move(text);
    }
    // A value of any type, as bytes (seen by ReadValue only).
    void SetValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                  unsigned type, std::string data, unsigned view = kRegistryView32) {
        keys_.insert(KeyOf(root, key, view));
        // ReadValue checks typed_ before values_, so a value set here hides any text set under the
        // same name. ReadText still returns that text.
        typed_[ValueOf(root, key, valueName, view)] = {RegistryLookup::kFound, type,
                                                       std::move(data)};
    }
    // A value that exists but cannot be read.
    void SetUnreadable(RegistryRoot root, const std::string& key, const std::string& valueName,
                       unsigned view = kRegistryView32) {
        keys_.insert(KeyOf(root, key, view));
        // ReadValue reports kReadError with type 0 for this name. ReadText reports kNoValue unless
        // SetText also planted text under it.
        typed_[ValueOf(root, key, valueName, view)] = {RegistryLookup::kReadError, 0, ""};
    }
    // A key without values (or with values that hold no text).
    void AddKey(RegistryRoot root, const std::string& key, unsigned view = kRegistryView32) {
        keys_.insert(KeyOf(root, key, view));
    }

    // A key missing from the view returns a default RegistryText, which differs from kNoValue:
    // that one means the key exists but has no text value of this name.
    RegistryText ReadText(RegistryRoot root, const std::string& key, const std::string& valueName,
                          unsigned viewFlag) override {
        reads.push_back({root, key, valueName, viewFlag});
        // Any flag other than kRegistryView64, including 0, maps to the 32-bit view.
        const unsigned view = viewFlag == kRegistryView64 ? kRegistryView64 : kRegistryView32;
        if (!keys_.count(KeyOf(root, key, view))) return {};
        const auto value = values_.find(ValueOf(root, key, valueName, view));
        if (value == values_.end()) return {RegistryLookup::kNoValue, ""};
        return {RegistryLookup::kFound, value->second};
    }

    RegistryValue ReadValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                            unsigned viewFlag) override {
        reads.push_back({root, key, valueName, viewFlag});
        const unsigned view = viewFlag == kRegistryView64 ? kRegistryView64 : kRegistryView32;
        if (!keys_.count(KeyOf(root, key, view))) return {};
        const Value name = ValueOf(root, key, valueName, view);
        // Typed entries win over plain text of the same name.
        if (const auto typed = typed_.find(name); typed != typed_.end()) return typed->second;
        const auto text = values_.find(name);
        if (text == values_.end()) return {RegistryLookup::kNoValue, 0, ""};
        // Planted text comes back as a string with its terminator, e.g. "abc" gives the four bytes
        // "abc\0".
        return {RegistryLookup::kFound, kRegistryString, text->second + '\0'};
    }

    // --- writing side
    std::set<std::pair<RegistryRoot, std::string>> deniedKeys;  // folded key names

    // A denied key, or any key below one, creates nothing. Otherwise each ancestor is added too,
    // e.g. "Software\\Made\\App" inserts "software", "software\\made" and "software\\made\\app".
    bool CreateKey(RegistryRoot root, const std::string& key, unsigned viewFlag) override {
        if (Denied(root, key)) return false;
        std::string path = Trimmed(key);
        for (std::size_t at = path.find('\\'); at != std::string::npos;
             at = path.find('\\', at + 1)) {
            keys_.insert(KeyOf(root, path.substr(0, at), View(viewFlag)));
        }
        keys_.insert(KeyOf(root, path, View(viewFlag)));
        return true;
    }
    bool WriteValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                    unsigned type, std::string_view data, unsigned viewFlag) override {
        const unsigned view = View(viewFlag);
        // Writing never creates a key: it must already exist in this view, through CreateKey,
        // AddKey or a planted value.
        if (Denied(root, key) || !keys_.count(KeyOf(root, Trimmed(key), view))) return false;
        const Value name = ValueOf(root, Trimmed(key), valueName, view);
        // typed_ always keeps the raw bytes, so ReadValue returns them with any NULs. values_ is
        // cleared first, so a non-string write leaves ReadText with kNoValue.
        typed_[name] = {RegistryLookup::kFound, type, std::string(data)};
        values_.erase(name);
        if (type == kRegistryString || type == kRegistryExpandString) {
            // For string types, trailing NULs are stripped for ReadText, e.g. "C:\\x\0\0" becomes
            // "C:\\x".
            std::string text(data);
            while (!text.empty() && text.back() == '\0') text.pop_back();
            values_[name] = text;
        }
        return true;
    }
    bool DeleteValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                     unsigned viewFlag) override {
        const Value name = ValueOf(root, Trimmed(key), valueName, View(viewFlag));
        // True when either map held the name. It checks neither the denied keys nor whether the
        // key exists.
        return values_.erase(name) + typed_.erase(name) != 0;
    }
    // Removes the key, every key below it, and all their values in this root and view. It does not
    // consult deniedKeys.
    bool DeleteKey(RegistryRoot root, const std::string& key, unsigned viewFlag) override {
        const unsigned view = View(viewFlag);
        const std::string folded = LowerCase(Trimmed(key));
        if (!keys_.count({root, folded, view})) return false;
        auto below = [&](RegistryRoot r, const std::string& k, unsigned v) {
            // The appended backslash keeps a sibling like "software\\madeother" from matching
            // "software\\made".
            return r == root && v == view && (k == folded || k.rfind(folded + "\\", 0) == 0);
        };
        std::erase_if(keys_, [&](const Key& k) {
            return below(std::get<0>(k), std::get<1>(k), std::get<2>(k));
        });
        std::erase_if(values_, [&](const auto& v) {
            return below(std::get<0>(v.first), std::get<1>(v.first), std::get<3>(v.first));
        });
        std::erase_if(typed_, [&](const auto& v) {
            return below(std::get<0>(v.first), std::get<1>(v.first), std::get<3>(v.first));
        });
        return true;
    }
    // Names come back folded to lower case and sorted. The set merges a name held in both maps. A
    // missing key gives an empty list, not a failure.
    std::vector<std::string> ValueNames(RegistryRoot root, const std::string& key,
                                        unsigned viewFlag) override {
        std::set<std::string> names;
        const std::string folded = LowerCase(Trimmed(key));
        const unsigned view = View(viewFlag);
        auto collect = [&](const Value& name) {
            if (std::get<0>(name) == root && std::get<1>(name) == folded &&
                std::get<3>(name) == view) {
                names.insert(std::get<2>(name));
            }
        };
        for (const auto& entry : values_) collect(entry.first);
        for (const auto& entry : typed_) collect(entry.first);
        return {names.begin(), names.end()};
    }
    bool HasKey(RegistryRoot root, const std::string& key, unsigned view = kRegistryView32) const {
        return keys_.count(KeyOf(root, Trimmed(key), view)) != 0;
    }

  private:
    // Same mapping as the readers use: only kRegistryView64 selects the 64-bit view.
    static unsigned View(unsigned viewFlag) {
        return viewFlag == kRegistryView64 ? kRegistryView64 : kRegistryView32;
    }
    // Strips every trailing backslash, so "a\\" and "a\\\\" both name "a".
    static std::string Trimmed(std::string key) {
        while (!key.empty() && key.back() == '\\') key.pop_back();
        return key;
    }
    bool Denied(RegistryRoot root, const std::string& key) const {
        // deniedKeys entries are compared as stored, so they must be planted already lower-case
        // and without a trailing backslash.
        const std::string folded = LowerCase(Trimmed(key));
        for (const auto& [deniedRoot, deniedKey] : deniedKeys) {
            if (deniedRoot == root &&
                (folded == deniedKey || folded.rfind(deniedKey + "\\", 0) == 0)) {
                return true;
            }
        }
        return false;
    }

    using Key = std::tuple<RegistryRoot, std::string, unsigned>;
    using Value = std::tuple<RegistryRoot, std::string, std::string, unsigned>;
    // A trailing backslash names the same key.
    static Key KeyOf(RegistryRoot root, const std::string& key, unsigned view) {
        return {root, LowerCase(Trimmed(key)), view};
    }
    static Value ValueOf(RegistryRoot root, const std::string& key, const std::string& name,
                         unsigned view) {
        return {root, LowerCase(Trimmed(key)), LowerCase(name), view};
    }
    // Folded key paths per root and view. A key exists here independently of whether it holds
    // values.
    std::set<Key> keys_;
    // Text as ReadText returns it: stripped of terminators when written, as planted when set by
    // SetText.
    std::map<Value, std::string> values_;
    // Values with a type and raw bytes. ReadValue prefers them over values_.
    std::map<Value, RegistryValue> typed_;
};

// A CSIDL missing from the table yields no path.
class TableShellFolders : public ShellFolders {
  public:
    std::map<int, std::string> folders;
    std::optional<std::string> FolderPath(int csidl) override {
        const auto found = folders.find(csidl);
        if (found == folders.end()) return std::nullopt;
        return found->second;
    }
};

// Both facts default to true, so a test without changes runs as an administrator on the NT family.
class FixedSystemFacts : public SystemFacts {
  public:
    bool ntFamily = true;
    bool administrator = true;
    bool IsNtFamily() override { return ntFamily; }
    bool IsAdministrator() override { return administrator; }
};

class PlantedInstaller : public InstallerQuery {
  public:
    // Product code -> state and package code.
    std::map<std::string, std::pair<int, std::string>> products;
    bool available = true;

    // With the installer unavailable both queries give nothing. A product missing from the table
    // gives kProductUnknown here but no package code below. Product codes match exactly, including
    // case.
    std::optional<int> ProductState(const std::string& productCode) override {
        if (!available) return std::nullopt;
        const auto found = products.find(productCode);
        return found == products.end() ? kProductUnknown : found->second.first;
    }
    std::optional<std::string> PackageCode(const std::string& productCode) override {
        if (!available) return std::nullopt;
        const auto found = products.find(productCode);
        if (found == products.end()) return std::nullopt;
        return found->second.second;
    }
};

// Both redirection calls report kMissing and leave the value untouched, whatever underWow64 says.
class FixedWow64 : public Wow64 {
  public:
    bool underWow64 = false;
    bool IsWow64() override { return underWow64; }
    Wow64Call DisableRedirection(RedirectionValue&) override { return Wow64Call::kMissing; }
    Wow64Call RevertRedirection(RedirectionValue) override { return Wow64Call::kMissing; }
};

// The system of a setup-cache test: an administrator on the NT family, nothing installed.
struct FakeSystem {
    MemoryRegistry registry;
    TableShellFolders shellFolders;
    FixedSystemFacts facts;
    PlantedInstaller installer;
    FixedWow64 wow64;
    // views holds a reference to wow64, which is declared and so constructed before it. Moving
    // wow64 below views would hand it an unconstructed member.
    Wow64Views views{wow64};
};

}  // namespace kel::testing
