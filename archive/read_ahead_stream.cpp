// Read-ahead of a coder's input (see read_ahead_stream.h): a ring of blocks that the thread fills
// with whole reads of the input and the reader empties; a short block is the input's end.
#include "archive/read_ahead_stream.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kel::archive {
namespace {

// With kReadAheadBytes at 1 MiB, the four blocks hold 256 KiB each.
constexpr std::size_t kBlocks = 4;
constexpr std::size_t kBlockSize = kReadAheadBytes / kBlocks;

// Each block moves in a cycle: from free_, the producer thread fills it, queues it in filled_, the
// reader takes it as current_, and then gives it back to free_. The queues and flags are guarded
// by mutex_, while a block's bytes belong to whichever side holds it.
class ReadAheadStream : public InStream {
  public:
    // All blocks are allocated up front and start free, so the thread never allocates while it
    // runs.
    explicit ReadAheadStream(std::unique_ptr<InStream> input) : input_(std::move(input)) {
        for (std::size_t i = 0; i < kBlocks; ++i) {
            blocks_.emplace_back(new std::uint8_t[kBlockSize]);
            free_.push_back(i);
        }
    }

    // stop_ wakes a producer waiting for a free block, but one inside ReadFull finishes that read
    // first. The join must happen before the members the thread uses are destroyed.
    ~ReadAheadStream() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // False when no thread could be started; the input can then be taken back.
    bool Start() {
        try {
            thread_ = std::thread([this] { Produce(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }
    std::unique_ptr<InStream> TakeInput() { return std::move(input_); }

    // Copies from the current block and fetches the next one when it is used up; it returns less
    // than asked only at the input's end, and a failure of the input is thrown from NextBlock.
    std::size_t Read(std::span<std::uint8_t> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            if (position_ == size_) {
                if (!NextBlock()) break;
                continue;
            }
            const std::size_t n = std::min(buffer.size() - done, size_ - position_);
            std::memcpy(buffer.data() + done, blocks_[current_].get() + position_, n);
            position_ += n;
            done += n;
        }
        return done;
    }

  private:
    struct Filled {
        std::size_t block;
        std::size_t size;
    };

    // Gives the emptied block back and takes the next one; false at the input's end.
    bool NextBlock() {
        std::unique_lock lock(mutex_);
        // On the first call there is no block to give back.
        if (haveCurrent_) {
            free_.push_back(current_);
            haveCurrent_ = false;
            changed_.notify_all();
        }
        changed_.wait(lock, [&] { return !filled_.empty() || ended_ || failure_; });
        // Filled blocks are handed out before the end or the failure is reported, so the reader
        // gets every byte read before the failure, at the same place.
        if (filled_.empty()) {
            if (failure_) std::rethrow_exception(failure_);
            return false;
        }
        current_ = filled_.front().block;
        size_ = filled_.front().size;
        position_ = 0;
        haveCurrent_ = true;
        filled_.pop_front();
        return true;
    }

    // Reads run without the lock held. A read shorter than a block marks the end: a 600 KiB input
    // gives blocks of 256, 256 and 88 KiB. A 512 KiB input ends with a zero-byte read that is not
    // queued, but it still sets ended_.
    void Produce() {
        for (;;) {
            std::size_t block = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || !free_.empty(); });
                if (stop_) return;
                block = free_.back();
                free_.pop_back();
            }
            std::size_t n = 0;
            std::exception_ptr failure;
            try {
                n = ReadFull(*input_, std::span<std::uint8_t>(blocks_[block].get(), kBlockSize));
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                if (n > 0) filled_.push_back(Filled{block, n});
                if (failure) failure_ = failure;
                if (n < kBlockSize && !failure) ended_ = true;
            }
            changed_.notify_all();
            // The thread ends after a failure or the input's end; the blocks already queued stay
            // for the reader.
            if (failure || n < kBlockSize) return;
        }
    }

    std::unique_ptr<InStream> input_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> free_;
    std::deque<Filled> filled_;
    bool ended_ = false;
    std::exception_ptr failure_;
    bool stop_ = false;
    std::thread thread_;

    // The reader's.
    std::size_t current_ = 0;
    // Both position_ and size_ start at 0, so the first Read finds the current block used up and
    // calls NextBlock.
    bool haveCurrent_ = false;
    std::size_t position_ = 0;
    std::size_t size_ = 0;
};

}  // namespace

std::unique_ptr<InStream> ReadAhead(std::unique_ptr<InStream> input) {
    auto stream = std::make_unique<ReadAheadStream>(std::move(input));
    // A stream that never started a thread has nothing to join, and its input is moved out before
    // it is destroyed.
    if (!stream->Start()) return stream->TakeInput();
    return stream;
}

}  // namespace kel::archive
