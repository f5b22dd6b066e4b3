// Fuzz target: the dialog form stream reader on arbitrary bytes. A stream it accepts must write
// back to a stream that reads as the same model; a damaged one must end in FormStreamError.
// Anything else (another exception, a sanitizer report, a crash) is a fault.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/dialogs/form_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    kel::FormStream stream;
    try {
        stream = kel::ReadFormStream(bytes, "fuzz.dfm", kel::FormHeaderRule::kDetect);
    } catch (const kel::FormStreamError&) {
        return 0;
    }
    const auto written = kel::WriteFormStream(stream);
    auto again = kel::ReadFormStream(written, "again.dfm", kel::FormHeaderRule::kDetect, true);
    // The writer puts the true length into the header; the reader ignored the stored one.
    if (again.header && stream.header) again.header->length = stream.header->length;
    if (!(again == stream)) std::abort();
    return 0;
}
