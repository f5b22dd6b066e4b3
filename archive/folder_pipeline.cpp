// Folders decoded on worker threads, handed on in order (see folder_pipeline.h).
//
// Each folder in flight is a lane: its worker appends items (an entry begins, a block of its
// data, its end with the CRC result, a failure) and the calling thread takes them from the front
// of the lane whose turn it is (the head). Lanes are opened in archive order, at most one per
// worker, so that every lane has a worker and the head always moves.
#include "archive/folder_pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/archive_error.h"
#include "archive/crc32.h"

namespace kel::archive {
namespace {

// Thrown inside a worker when the pipeline stops; never leaves the worker.
struct Stopped {};

enum class ItemKind { kBegin, kData, kEnd, kFailed };

struct Item {
    ItemKind kind = ItemKind::kBegin;
    std::size_t entry = 0;                // kBegin, kEnd
    std::size_t block = 0;                // kData: the lane's block
    const std::uint8_t* bytes = nullptr;  // kData
    std::size_t size = 0;                 // kData
    std::optional<std::uint32_t> crc;     // kEnd
    std::exception_ptr error;             // kFailed
};

struct Lane {
    Lane(std::size_t jobIndex, std::size_t maxBlocks) : job(jobIndex), blockLimit(maxBlocks) {
        blocks.reserve(blockLimit);
    }

    const std::size_t job;
    std::unique_ptr<InStream> stream;  // the worker's once the lane is ready
    std::uint64_t memory = 0;          // what its decoders took

    // Under the pipeline's lock.
    std::size_t blockLimit;  // lowered to what the lane has when the memory for another fails
    std::deque<Item> items;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
    std::vector<std::size_t> freeBlocks;
    bool decoding = false;

    // The calling thread's: whether the current entry's data goes to the sink, and its CRC.
    bool taken = false;
    Crc32 crc;
};

// Decoded data a folder may hold ahead of its turn: as much as its decoders took.
std::size_t LaneBlocks(std::uint64_t decoderMemory) {
    const std::uint64_t bytes =
        std::clamp(decoderMemory, FolderPipeline::kMinLaneBytes, FolderPipeline::kMaxLaneBytes);
    return static_cast<std::size_t>(bytes / FolderPipeline::kBlockSize);
}

}  // namespace

struct FolderPipeline::Shared {
    Shared(FolderJobs& jobList, ExtractSink& extractSink, std::uint32_t threadCount,
           std::uint64_t limit)
        : jobs(jobList), sink(extractSink), threads(threadCount), memoryLimit(limit) {}

    class LaneOutput;

    void Worker();
    void OpenLanes();
    bool HandOnHead();
    void HandOn(Lane& lane, const Item& item);
    bool HasWork();

    FolderJobs& jobs;
    ExtractSink& sink;
    const std::uint32_t threads;
    const std::uint64_t memoryLimit;

    std::mutex mutex;
    std::condition_variable workerWake;  // a lane to decode, a free block, or the stop
    std::condition_variable callerWake;  // an item, or a lane done decoding
    std::deque<Lane*> ready;             // lanes waiting for a worker
    std::uint64_t inFlight = 0;          // the memory of the lanes' decoders still alive
    bool laneFinished = false;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;

    // The calling thread's.
    std::deque<std::unique_ptr<Lane>> lanes;  // opened and not yet handed on, in job order
    std::size_t nextJob = 0;
    // The memory in flight when a folder last did not fit beside the others; it is tried again
    // once less is in flight.
    std::optional<std::uint64_t> memoryWait;
};

// A worker's side of a lane.
class FolderPipeline::Shared::LaneOutput : public FolderOutput {
  public:
    LaneOutput(Shared& shared, Lane& lane, std::span<std::uint8_t> scratch)
        : shared_(shared), lane_(lane), scratch_(scratch) {}

    bool Begin(std::size_t entry) override {
        Item item;
        item.kind = ItemKind::kBegin;
        item.entry = entry;
        Push(std::move(item));
        return true;
    }

    std::span<std::uint8_t> Buffer(bool handedOn) override {
        if (!handedOn) {
            if (shared_.stop) throw Stopped{};
            return scratch_;
        }
        std::unique_lock lock(shared_.mutex);
        for (;;) {
            shared_.workerWake.wait(lock, [&] {
                return shared_.stop || !lane_.freeBlocks.empty() ||
                       lane_.blocks.size() < lane_.blockLimit;
            });
            if (shared_.stop) throw Stopped{};
            if (!lane_.freeBlocks.empty()) {
                block_ = lane_.freeBlocks.back();
                lane_.freeBlocks.pop_back();
                break;
            }
            // Not zero-filled: every byte handed on is decoded into it first.
            std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[kBlockSize]);
            if (block) {
                lane_.blocks.push_back(std::move(block));
                block_ = lane_.blocks.size() - 1;
                break;
            }
            // Out of memory: decode ahead with the blocks the lane has, once one is free again.
            if (lane_.blocks.empty()) throw std::bad_alloc();
            lane_.blockLimit = lane_.blocks.size();
        }
        bytes_ = lane_.blocks[block_].get();
        return std::span<std::uint8_t>(bytes_, kBlockSize);
    }

    void Data(std::size_t count) override {
        Item item;
        item.kind = ItemKind::kData;
        item.block = block_;
        item.bytes = bytes_;
        item.size = count;
        Push(std::move(item));
    }

    void End(std::size_t entry, std::optional<std::uint32_t> crc) override {
        Item item;
        item.kind = ItemKind::kEnd;
        item.entry = entry;
        item.crc = crc;
        Push(std::move(item));
    }

  private:
    void Push(Item item) {
        {
            std::lock_guard lock(shared_.mutex);
            lane_.items.push_back(std::move(item));
        }
        shared_.callerWake.notify_one();
    }

    Shared& shared_;
    Lane& lane_;
    std::span<std::uint8_t> scratch_;
    std::size_t block_ = 0;
    std::uint8_t* bytes_ = nullptr;
};

void FolderPipeline::Shared::Worker() {
    // Bytes nobody wants are decoded here, not into the lane's blocks.
    std::vector<std::uint8_t> scratch(kBlockSize);
    for (;;) {
        Lane* lane = nullptr;
        {
            std::unique_lock lock(mutex);
            workerWake.wait(lock, [&] { return stop || !ready.empty(); });
            if (stop) return;
            lane = ready.front();
            ready.pop_front();
        }
        std::exception_ptr failure;
        try {
            LaneOutput output(*this, *lane, scratch);
            jobs.Decode(lane->job, *lane->stream, output);
        } catch (const Stopped&) {
        } catch (...) {
            failure = std::current_exception();
        }
        // The decoders' memory is given back before the lane counts as done.
        lane->stream.reset();
        {
            std::lock_guard lock(mutex);
            if (failure) {
                Item item;
                item.kind = ItemKind::kFailed;
                item.error = failure;
                lane->items.push_back(std::move(item));
            }
            lane->decoding = false;
            inFlight -= lane->memory;
            laneFinished = true;
        }
        callerWake.notify_one();
    }
}

void FolderPipeline::Shared::OpenLanes() {
    while (nextJob < jobs.Count() && lanes.size() < workers.size()) {
        // With no lane left, every folder before this one was handed on and nothing decodes:
        // it is this folder's turn, and it has the whole memory limit.
        const bool atTurn = lanes.empty();
        std::uint64_t memoryLeft = 0;
        {
            std::lock_guard lock(mutex);
            if (!atTurn && memoryWait && inFlight >= *memoryWait) return;
            memoryLeft = memoryLimit - inFlight;
        }
        if (atTurn) {
            jobs.PrepareAtTurn(nextJob);
        } else if (!jobs.MayOpenEarly(nextJob)) {
            return;
        }
        OpenedFolder opened;
        std::exception_ptr failure;
        try {
            opened = jobs.Open(nextJob, memoryLeft);
        } catch (const ArchiveError& error) {
            if (!atTurn && error.Code() == KEL_ERROR_OUT_OF_MEMORY) {
                std::lock_guard lock(mutex);
                memoryWait = inFlight;
                return;
            }
            failure = std::current_exception();
        } catch (...) {
            // Raised at the folder's turn, after the folders before it were handed on.
            failure = std::current_exception();
        }
        memoryWait.reset();
        auto lane = std::make_unique<Lane>(nextJob, LaneBlocks(opened.memory));
        if (failure) {
            Item item;
            item.kind = ItemKind::kFailed;
            item.error = failure;
            lane->items.push_back(std::move(item));
        } else {
            lane->stream = std::move(opened.stream);
            lane->memory = opened.memory;
            {
                std::lock_guard lock(mutex);
                lane->decoding = true;
                inFlight += lane->memory;
                ready.push_back(lane.get());
            }
            workerWake.notify_all();
        }
        lanes.push_back(std::move(lane));
        ++nextJob;
    }
}

void FolderPipeline::Shared::HandOn(Lane& lane, const Item& item) {
    switch (item.kind) {
        case ItemKind::kBegin:
            lane.taken = sink.BeginEntry(item.entry);
            lane.crc = Crc32();
            break;
        case ItemKind::kData:
            if (lane.taken) {
                const std::span<const std::uint8_t> bytes(item.bytes, item.size);
                lane.crc.Update(bytes);
                sink.EntryData(bytes);
            }
            {
                std::lock_guard lock(mutex);
                lane.freeBlocks.push_back(item.block);
            }
            workerWake.notify_all();
            break;
        case ItemKind::kEnd:
            if (lane.taken) {
                if (item.crc && lane.crc.Value() != *item.crc)
                    jobs.RaiseCrcMismatch(lane.job, item.entry);
                sink.EndEntry(item.entry);
            }
            lane.taken = false;
            break;
        case ItemKind::kFailed:
            jobs.Raise(lane.job, item.error);
    }
}

bool FolderPipeline::Shared::HandOnHead() {
    if (lanes.empty()) return false;
    Lane& lane = *lanes.front();
    bool progressed = false;
    for (;;) {
        Item item;
        {
            std::lock_guard lock(mutex);
            if (lane.items.empty()) {
                if (lane.decoding) return progressed;
                break;
            }
            item = std::move(lane.items.front());
            lane.items.pop_front();
        }
        HandOn(lane, item);
        progressed = true;
    }
    jobs.Finished(lane.job);
    lanes.pop_front();
    return true;
}

bool FolderPipeline::Shared::HasWork() {
    if (laneFinished) return true;
    return !lanes.empty() && (!lanes.front()->items.empty() || !lanes.front()->decoding);
}

FolderPipeline::FolderPipeline(FolderJobs& jobs, ExtractSink& sink, std::uint32_t threads,
                               std::uint64_t memoryLimit)
    : shared_(
          std::make_unique<Shared>(jobs, sink, std::max<std::uint32_t>(threads, 1), memoryLimit)) {}

FolderPipeline::~FolderPipeline() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->workerWake.notify_all();
    for (std::thread& worker : shared_->workers) worker.join();
}

bool FolderPipeline::Run() {
    Shared& s = *shared_;
    const std::size_t workers = std::min<std::size_t>(s.threads, s.jobs.Count());
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            s.workers.emplace_back([&s] { s.Worker(); });
        } catch (const std::system_error&) {
            break;  // fewer workers, then
        }
    }
    if (s.workers.empty()) return false;
    while (s.nextJob < s.jobs.Count() || !s.lanes.empty()) {
        s.OpenLanes();
        if (s.HandOnHead()) continue;
        std::unique_lock lock(s.mutex);
        s.callerWake.wait(lock, [&] { return s.HasWork(); });
        s.laneFinished = false;
    }
    return true;
}

}  // namespace kel::archive
