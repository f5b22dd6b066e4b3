// What a decoder may need beyond its inputs: the call's passwords and the keys derived from them,
// and the memory and work it may take. One context serves one library call.
#pragma once

#include <cstdint>
#include <thread>

#include "archive/call_passwords.h"

namespace kel::archive {

// One decoding thread per processor the process may run on, and none on a single processor
// (where a thread beside the calling one would only take turns with it).
inline std::uint32_t DecodeThreadsFor(unsigned processors) {
    return processors <= 1 ? 0 : processors;
}
inline std::uint32_t DefaultDecodeThreads() {
    return DecodeThreadsFor(std::thread::hardware_concurrency());
}

struct DecodeContext {
    // The passwords of the call; none unless the caller gives a supply.
    CallPasswords passwords;
    // Upper bound for the buffers of one folder's decoders together (dictionaries, windows,
    // input buffers), for a packed header and for the structures parsed from the header.
    std::uint64_t memoryLimit = std::uint64_t{1} << 30;
    // Threads that decode folders while the calling thread hands their data on (and the folders
    // decoded at once, their decoders together within memoryLimit); 0 decodes on the calling
    // thread alone, with no thread at all (above 0, a coder's large input is also read ahead on a
    // thread of its own).
    std::uint32_t decodeThreads = DefaultDecodeThreads();
    // Upper bound for an AES key derivation, as the power of two of its hashing rounds: about a
    // second of work at 24, so that no archive can stall a call.
    std::uint32_t maxKeyCyclesPower = 24;
    // Off only in the fuzzer, so that mutated headers reach the parser instead of stopping at
    // their CRC.
    bool checkHeaderCrcs = true;
};

}  // namespace kel::archive
