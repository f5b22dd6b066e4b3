// Parallel decoding of the folders one extraction needs. Worker threads (at most the context's
// decodeThreads) decode folders, each into blocks of its own; the calling thread hands the data
// on to the ExtractSink in archive order, so the sink, and every callback behind it, runs on the
// calling thread only and sees exactly the calls a decoding on the calling thread alone would
// make: the same entries, data and CRC checks and, at the first failure in archive order, the same
// error. While the calling thread checks and writes one folder's data, the workers
// decode it and the next ones, each folder ahead of its turn into as many blocks as its decoders
// took memory (within kMinLaneBytes and kMaxLaneBytes); a folder whose blocks are full waits.
//
// Memory: each folder's decoders take their buffers from a budget; the folders decoded at once
// share the context's memory limit, so together they never take more than one folder alone may,
// and a folder that does not fit beside the others waits until they are done. Decoded data held
// for its turn is at most as much again, so the peak is about twice the dictionaries of the
// folders in flight (at most one per worker), whatever the archive's size.
//
// Failures: a worker's failure (damaged data, a CRC mismatch) is kept at its place in the folder's
// data and raised on the calling thread when the extraction reaches it; a failure or a stop on the
// calling thread stops the workers and waits for them before it leaves. Portable core
// (std::thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>

#include "archive/in_stream.h"
#include "archive/sevenzip_archive.h"

namespace kel::archive {

// What decoding a folder hands on, entry by entry (on a worker, or on the calling thread when it
// decodes alone).
class FolderOutput {
  public:
    virtual ~FolderOutput() = default;
    // A selected entry's data begins; false decodes its bytes without handing them on.
    virtual bool Begin(std::size_t entry) = 0;
    // Where the next bytes are decoded to: for the entry's data when `handedOn`, else for bytes
    // that are thrown away (the rest of a skipped entry, streams no selected entry claims).
    virtual std::span<std::uint8_t> Buffer(bool handedOn) = 0;
    // The first `count` bytes of the last Buffer(true) are the entry's next bytes.
    virtual void Data(std::size_t count) = 0;
    // The entry's bytes are complete; they must match `crc` when it is known. The CRC is checked
    // where the data is handed on, so that the decoding thread does nothing but decode.
    virtual void End(std::size_t entry, std::optional<std::uint32_t> crc) = 0;
};

// A decoder built for one folder, and the memory its buffers took.
struct OpenedFolder {
    std::unique_ptr<InStream> stream;
    std::uint64_t memory = 0;
};

// The folders of one extraction as the pipeline sees them, by position in the extraction's list.
class FolderJobs {
  public:
    virtual ~FolderJobs() = default;
    virtual std::size_t Count() const = 0;
    // Whether the folder's decoder may be built before its turn: false while building it could
    // ask for a password or have to settle one.
    virtual bool MayOpenEarly(std::size_t job) = 0;
    // At the folder's turn, before its decoder is built (when it was not built early): settles
    // the password, decoding on the calling thread if need be. What it throws is raised as is.
    virtual void PrepareAtTurn(std::size_t job) = 0;
    // Builds the folder's decoder with at most `memory` bytes for its buffers (calling thread).
    virtual OpenedFolder Open(std::size_t job, std::uint64_t memory) = 0;
    // Decodes the folder into `output` (worker thread).
    virtual void Decode(std::size_t job, InStream& stream, FolderOutput& output) = 0;
    // Raises a failure of the folder's decoding as the extraction reports it.
    [[noreturn]] virtual void Raise(std::size_t job, std::exception_ptr failure) = 0;
    // Raises the CRC mismatch of an entry of the folder.
    [[noreturn]] virtual void RaiseCrcMismatch(std::size_t job, std::size_t entry) = 0;
    // All of the folder's data arrived and passed its checks.
    virtual void Finished(std::size_t job) = 0;
};

class FolderPipeline {
  public:
    static constexpr std::size_t kBlockSize = 1 << 18;
    static constexpr std::uint64_t kMinLaneBytes = std::uint64_t{1} << 20;
    static constexpr std::uint64_t kMaxLaneBytes = std::uint64_t{64} << 20;

    FolderPipeline(FolderJobs& jobs, ExtractSink& sink, std::uint32_t threads,
                   std::uint64_t memoryLimit);
    ~FolderPipeline();
    FolderPipeline(const FolderPipeline&) = delete;
    FolderPipeline& operator=(const FolderPipeline&) = delete;

    // Decodes every folder and hands its data on; returns when all of it was handed on. False,
    // having done nothing, when no worker thread could be started.
    bool Run();

  private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

}  // namespace kel::archive
