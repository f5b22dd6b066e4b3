// The memory one piece of work may take from a hostile archive: the decoders of one folder
// together (dictionaries, windows, input buffers), or the structures parsed from one header.
// Every large allocation is taken from the budget before it is made, so that what an archive
// declares can never cost more than the limit, however many coders or files it names.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_error.h"

namespace kel::archive {

class MemoryBudget {
  public:
    explicit MemoryBudget(std::uint64_t limit) : left_(limit) {}

    // Takes `bytes`; throws KEL_ERROR_OUT_OF_MEMORY naming `what` when they are not left.
    void Take(std::uint64_t bytes, const char* what) {
        if (bytes > left_) Refuse(what, std::to_string(bytes) + " bytes");
        left_ -= bytes;
    }
    // `count` items of `size` bytes each; a forged count cannot overflow the product.
    void TakeItems(std::uint64_t count, std::uint64_t size, const char* what) {
        if (size != 0 && count > left_ / size) Refuse(what, std::to_string(count) + " items");
        left_ -= count * size;
    }
    std::uint64_t Left() const { return left_; }

  private:
    [[noreturn]] static void Refuse(const char* what, const std::string& amount) {
        throw ArchiveError(KEL_ERROR_OUT_OF_MEMORY,
                           std::string(what) + " needs " + amount + ", more than the memory limit");
    }

    std::uint64_t left_;
};

}  // namespace kel::archive
