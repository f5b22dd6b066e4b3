// The byte-by-byte widening of code_page.h.
#include "engine/platform/code_page.h"

namespace kel {
namespace {

class Latin1Encoder final : public Utf16Encoder {
  public:
    // Each byte becomes one code unit with a zero high byte, so bytes 0x80 to 0xFF map to U+0080
    // to U+00FF. For example, "Ab" becomes 'A', 0, 'b', 0.
    std::string ToUtf16Le(std::string_view text) const override {
        std::string bytes;
        bytes.reserve(text.size() * 2);
        for (char c : text) {
            bytes.push_back(c);
            bytes.push_back('\0');
        }
        return bytes;
    }
};

}  // namespace

const Utf16Encoder& Latin1Utf16() {
    // One shared instance is built on the first call.
    static const Latin1Encoder encoder;
    return encoder;
}

}  // namespace kel
