// Fuzz target: a selections file read from arbitrary bytes is either rejected as a whole or,
// written again, reads back to the same content, and writing it is stable. Any other outcome,
// or a sanitizer report, is a fault.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/installer/selections_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto file = kel::ReadSelectionsFile(text);
    if (!file) return 0;
    const std::string written = kel::WriteSelectionsFile(*file);
    const auto again = kel::ReadSelectionsFile(written);
    if (!again || *again != *file) std::abort();
    if (kel::WriteSelectionsFile(*again) != written) std::abort();
    return 0;
}
