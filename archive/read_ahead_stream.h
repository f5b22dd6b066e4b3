// A coder's input decoded on a thread of its own, a few blocks ahead of the coder that reads it,
// so that the two coders of a folder (BCJ2 and its main stream's LZMA, LZMA and the AES under it)
// work at the same time. The reader sees the same bytes and, at the same place, the same failure
// as from the input itself. Destroying the stream stops the thread and waits for it. Portable
// core (std::thread).
#pragma once

#include <cstddef>
#include <memory>

#include "archive/in_stream.h"

namespace kel::archive {

// The memory a read-ahead stream takes for its blocks.
inline constexpr std::size_t kReadAheadBytes = 4 << 18;

// `input` read ahead on a new thread, or `input` itself when no thread can be started.
std::unique_ptr<InStream> ReadAhead(std::unique_ptr<InStream> input);

}  // namespace kel::archive
