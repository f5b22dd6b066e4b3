// The instance data of a setup: its product code, its revision code and its product title. They
// come from the script header, unless an instance file "instance.dat" lies beside the engine
// (the engine then runs from an installed product's setup cache): three text lines, product code,
// revision code, title. A short or damaged file is not used, so that the codes and the title are
// never emptied or replaced by texts that name no product: the revision code names a cache folder
// and the title the product's uninstall key. Portable core.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kel {

inline constexpr std::string_view kInstanceFileName = "instance.dat";

struct SetupIdentity {
    std::string productCode;
    std::string revisionCode;
    std::string title;

    bool operator==(const SetupIdentity&) const = default;
};

// A GUID in registry form with braces: 38 characters, hexadecimal digits in groups of 8-4-4-4-12.
bool IsBracedGuid(std::string_view text);

// The identity an instance file holds: its first three lines, both codes braced GUIDs and the
// title not empty, free of "\" and of control characters (lines after the third are ignored).
// Nothing otherwise.
std::optional<SetupIdentity> ParseInstanceData(std::string_view text);

}  // namespace kel
