// Engine globals and the standard message box caption (see engine_globals.h).
#include "engine/run/engine_globals.h"

namespace kel {
namespace {
constexpr const char* kProductName = "Tarnwick";
constexpr const char* kWizardSuffix = " Wizard";
}  // namespace

EngineGlobals& Globals() {
    // Built on the first call (thread-safe under C++ static initialisation) and shared for the
    // rest of the process.
    static EngineGlobals globals;
    return globals;
}

std::string StandardCaption(const std::string& title, bool noBranding) {
    if (noBranding) return title;
    const std::string brand = std::string(kProductName) + kWizardSuffix;
    // Example: "Setup" gives "Setup - " followed by the brand, and an empty title gives the brand
    // alone.
    return title.empty() ? brand : title + " - " + brand;
}

std::string BaseNameOf(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return fileName;
    const std::string extension = fileName.substr(dot);
    std::string result = fileName;
    // Cuts the first occurrence of the text from the last dot onward: "a.exe" gives "a", and
    // "a.exe.exe" gives "a.exe".
    result.erase(result.find(extension), extension.size());
    return result;
}

}  // namespace kel
