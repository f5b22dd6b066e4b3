// The method table (see coder_registry.h).
#include "archive/coder_registry.h"

#include <array>
#include <cstdio>

#include "archive/aes_coder.h"
#include "archive/bcj2_decoder.h"
#include "archive/branch_filters.h"
#include "archive/lzma_decoder.h"

namespace kel::archive {
namespace {

// Copy: the coder's output is its input.
std::unique_ptr<InStream> CreateCopyDecoder(CoderInputs&& coder) {
    // The first input is handed on unchanged. `at` throws std::out_of_range when the coder has no
    // inputs.
    return std::move(coder.inputs.at(0));
}

// FindMethod takes the first row whose id matches. Rows with a null factory let errors name a
// known method that is not decoded here. kX86 and kBcj share one factory.
constexpr std::array kMethods = {
    MethodInfo{method_id::kCopy, "Copy", 1, CreateCopyDecoder},
    MethodInfo{method_id::kLzma, "LZMA", 1, CreateLzmaDecoder},
    MethodInfo{method_id::kLzma2, "LZMA2", 1, CreateLzma2Decoder},
    MethodInfo{method_id::kDelta, "Delta", 1, CreateDeltaDecoder},
    MethodInfo{method_id::kX86, "BCJ", 1, CreateX86Decoder},
    MethodInfo{method_id::kBcj, "BCJ", 1, CreateX86Decoder},
    MethodInfo{method_id::kBcj2, "BCJ2", 4, CreateBcj2Decoder},
    MethodInfo{method_id::kAes, "7zAES", 1, CreateAesDecoder},
    MethodInfo{method_id::kPpmd, "PPMD", 1, nullptr},
    MethodInfo{0x05, "PPC", 1, nullptr},
    MethodInfo{0x06, "IA64", 1, nullptr},
    MethodInfo{0x07, "ARM", 1, nullptr},
    MethodInfo{0x08, "ARMT", 1, nullptr},
    MethodInfo{0x09, "SPARC", 1, nullptr},
    MethodInfo{0x0A, "ARM64", 1, nullptr},
    MethodInfo{0x040108, "Deflate", 1, nullptr},
    MethodInfo{0x040109, "Deflate64", 1, nullptr},
    MethodInfo{0x040202, "BZip2", 1, nullptr},
    // The branch filters under the ids 7-Zip writes for them.
    MethodInfo{0x03030205, "PPC", 1, nullptr},
    MethodInfo{0x03030401, "IA64", 1, nullptr},
    MethodInfo{0x03030501, "ARM", 1, nullptr},
    MethodInfo{0x03030701, "ARMT", 1, nullptr},
    MethodInfo{0x03030805, "SPARC", 1, nullptr},
    MethodInfo{0x0B, "RISCV", 1, nullptr},
    MethodInfo{0x020302, "Swap2", 1, nullptr},
    MethodInfo{0x020304, "Swap4", 1, nullptr},
};

}  // namespace

// Linear search over the fixed table. It returns nullptr for an id that is not listed.
const MethodInfo* FindMethod(std::uint64_t id) {
    for (const MethodInfo& method : kMethods) {
        if (method.id == id) return &method;
    }
    return nullptr;
}

std::string MethodName(std::uint64_t id) {
    if (const MethodInfo* method = FindMethod(id)) return method->name;
    char text[32];
    // Unknown ids print as uppercase hex without leading zeros: 0x1234 gives "1234". Sixteen
    // digits plus the terminator fit in the buffer.
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(id));
    return text;
}

}  // namespace kel::archive
