// Listing and extraction over the parsed table of contents (see sevenzip_archive.h).
#include "archive/sevenzip_archive.h"

#include <algorithm>
#include <new>

#include "archive/aes_coder.h"
#include "archive/archive_error.h"
#include "archive/crc32.h"
#include "archive/entry_path.h"
#include "archive/folder_decoder.h"
#include "archive/folder_pipeline.h"
#include "archive/sevenzip_header.h"

namespace kel::archive {
namespace {

constexpr std::uint32_t kFolderAttribute = 0x10;
constexpr std::size_t kBlockSize = FolderPipeline::kBlockSize;

// Out-of-memory, read and cancellation errors keep their codes; any other ArchiveError from the
// header becomes CANNOT_OPEN with the same message.
ArchiveDatabase ReadDatabaseForListing(ByteSource& source, DecodeContext& context) {
    try {
        return ReadArchiveDatabase(source, context);
    } catch (const ArchiveError& error) {
        switch (error.Code()) {
            case KEL_ERROR_OUT_OF_MEMORY:
            case KEL_ERROR_READ_FAILED:
            case KEL_ERROR_CANCELLED:
                throw;
            default:
                throw ArchiveError(KEL_ERROR_CANNOT_OPEN, error.what());
        }
    } catch (const std::bad_alloc&) {
        throw ArchiveError(KEL_ERROR_OUT_OF_MEMORY, "no memory for the archive header");
    }
}

[[noreturn]] void ThrowWrongPassword(const ArchiveError& failure) {
    throw ArchiveError(KEL_ERROR_WRONG_PASSWORD,
                       std::string("wrong password, or damaged encrypted data: ") + failure.what());
}

}  // namespace

// Anti-items are skipped, so an entry's index can differ from its file's index; fileOfEntry_ keeps
// the mapping back to the database.
SevenZipArchive::SevenZipArchive(ByteSource& source, DecodeContext& context)
    : source_(source), context_(context), database_(ReadDatabaseForListing(source, context)) {
    const auto& streams = database_.streams;
    for (std::size_t i = 0; i < database_.files.size(); ++i) {
        const FileRecord& file = database_.files[i];
        if (file.isAnti) continue;  // deletion markers of an update, not entries
        ArchiveEntry entry;
        entry.name = WithBackslashes(file.name);
        entry.utf8 = Utf16ToUtf8(entry.name);
        // An entry is a folder when it is marked as one, or when it has the directory attribute
        // but no data; a file with data stays a file even with that bit set.
        entry.isFolder =
            file.isFolder ||
            (file.attributes && (*file.attributes & kFolderAttribute) != 0 && !file.hasStream);
        entry.hasData = file.hasStream;
        entry.size = file.hasStream ? file.size : 0;
        entry.crc = file.hasStream ? file.crc : std::nullopt;
        entry.modified = file.modified.value_or(0);
        entry.attributes = file.attributes.value_or(0);
        if (entry.isFolder) entry.attributes |= kFolderAttribute;
        // The packed size goes only to the first file of a folder, summed over the folder's pack
        // streams, so solid folders are not counted twice: pack streams of 100 and 20 bytes with
        // three files give 120, 0 and 0.
        if (file.hasStream && file.substream == 0) {
            const FolderInfo& folder = streams.folders[file.folder];
            for (std::size_t p = 0; p < folder.packedInputs.size(); ++p) {
                entry.packedSize += streams.packSizes[folder.firstPackStream + p];
            }
        }
        entries_.push_back(std::move(entry));
        fileOfEntry_.push_back(i);
    }
}

namespace {

ArchiveError CrcMismatch(const SevenZipArchive& archive, std::size_t entry) {
    return ArchiveError(
        KEL_ERROR_CRC_MISMATCH,
        "CRC check failed for " + archive.Entries()[entry].utf8.value_or("an entry"));
}

// The decoding of one folder on the calling thread, handed straight to the sink.
class SinkOutput : public FolderOutput {
  public:
    SinkOutput(const SevenZipArchive& archive, ExtractSink& sink, std::span<std::uint8_t> block)
        : archive_(archive), sink_(sink), block_(block) {}
    // The CRC starts over for each entry, because one SinkOutput serves every stream of the
    // folder.
    bool Begin(std::size_t entry) override {
        crc_ = Crc32();
        return sink_.BeginEntry(entry);
    }
    std::span<std::uint8_t> Buffer(bool) override { return block_; }
    void Data(std::size_t count) override {
        crc_.Update(block_.first(count));
        sink_.EntryData(block_.first(count));
    }
    // The CRC is compared only when the archive stores one for the entry.
    void End(std::size_t entry, std::optional<std::uint32_t> crc) override {
        if (crc && crc_.Value() != *crc) throw CrcMismatch(archive_, entry);
        sink_.EndEntry(entry);
    }

  private:
    const SevenZipArchive& archive_;
    ExtractSink& sink_;
    std::span<std::uint8_t> block_;
    Crc32 crc_;
};

}  // namespace

// The folders of one extraction for the pipeline; the password rules are those of
// ExtractFolder.
class SevenZipArchive::PipelineJobs : public FolderJobs {
  public:
    PipelineJobs(SevenZipArchive& archive, const std::vector<FolderTask>& tasks,
                 const std::vector<bool>& selected)
        : archive_(archive), tasks_(tasks), selected_(selected) {}

    std::size_t Count() const override { return tasks_.size(); }

    // An encrypted folder is opened early only once the password is settled; until then, opening
    // waits for the folder's turn.
    bool MayOpenEarly(std::size_t job) override {
        return !Encrypted(job) || archive_.context_.passwords.Settled();
    }

    void PrepareAtTurn(std::size_t job) override {
        if (Encrypted(job)) archive_.SettlePassword(tasks_[job].folder, tasks_[job].firstStream);
    }

    OpenedFolder Open(std::size_t job, std::uint64_t memory) override {
        return archive_.OpenStream(tasks_[job].folder, memory);
    }

    void Decode(std::size_t job, InStream& stream, FolderOutput& output) override {
        archive_.DecodeStreams(tasks_[job], stream, selected_, output);
    }

    // Non-encrypted failures pass through unchanged; RaiseEncrypted never returns.
    void Raise(std::size_t job, std::exception_ptr failure) override {
        if (Encrypted(job)) RaiseEncrypted(failure);
        std::rethrow_exception(failure);
    }

    void RaiseCrcMismatch(std::size_t job, std::size_t entry) override {
        Raise(job, std::make_exception_ptr(CrcMismatch(archive_, entry)));
    }

    // A fully decoded encrypted folder confirms the password in use.
    void Finished(std::size_t job) override {
        if (Encrypted(job)) archive_.context_.passwords.Confirm();
    }

  private:
    bool Encrypted(std::size_t job) const {
        return FolderIsEncrypted(archive_.database_.streams.folders[tasks_[job].folder]);
    }

    SevenZipArchive& archive_;
    const std::vector<FolderTask>& tasks_;
    const std::vector<bool>& selected_;
};

// firstStream is a running sum of numSubstreams over every folder, including the ones skipped,
// because it indexes substreamSizes and substreamCrcs: folders with 3, 0 and 2 substreams start at
// 0, 3 and 3. selected.at throws when `selected` has fewer flags than the entries.
std::vector<SevenZipArchive::FolderTask> SevenZipArchive::PlanFolders(
    const std::vector<bool>& selected) const {
    // The entries of each folder, one pass over the entries (archives may hold many folders).
    const auto& folders = database_.streams.folders;
    std::vector<std::vector<std::size_t>> entriesOfFolder(folders.size());
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        const FileRecord& file = database_.files[fileOfEntry_[e]];
        if (file.hasStream) entriesOfFolder[file.folder].push_back(e);
    }
    std::vector<FolderTask> tasks;
    std::size_t firstStream = 0;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const bool needed = std::any_of(entriesOfFolder[f].begin(), entriesOfFolder[f].end(),
                                        [&](std::size_t e) { return selected.at(e); });
        if (needed) {
            FolderTask task;
            task.folder = f;
            task.firstStream = firstStream;
            task.entryOfStream.resize(folders[f].numSubstreams);
            for (std::size_t e : entriesOfFolder[f]) {
                const std::size_t substream = database_.files[fileOfEntry_[e]].substream;
                task.entryOfStream[substream] = e;
                // Decoding stops after this substream: with only substream 1 of 3 selected,
                // substreams 0 and 1 are decoded and substream 2 is never read.
                if (selected[e]) task.lastWanted = std::max(task.lastWanted, substream);
            }
            tasks.push_back(std::move(task));
        }
        firstStream += folders[f].numSubstreams;
    }
    return tasks;
}

void SevenZipArchive::Extract(const std::vector<bool>& selected, ExtractSink& sink) {
    const std::vector<FolderTask> tasks = PlanFolders(selected);
    bool decoded = false;
    // The serial loop runs when there are no worker threads or when Run reports that it decoded
    // nothing.
    if (context_.decodeThreads > 0 && !tasks.empty()) {
        PipelineJobs jobs(*this, tasks, selected);
        FolderPipeline pipeline(jobs, sink, context_.decodeThreads, context_.memoryLimit);
        decoded = pipeline.Run();
    }
    if (!decoded) {
        for (const FolderTask& task : tasks) ExtractFolder(task, selected, sink);
    }
    // Selected files without data get a BeginEntry and EndEntry with no bytes, after every folder,
    // and only when the sink accepts the entry.
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        if (!selected[e] || entries_[e].isFolder || entries_[e].hasData) continue;
        if (sink.BeginEntry(e)) sink.EndEntry(e);
    }
}

void SevenZipArchive::ExtractFolder(const FolderTask& task, const std::vector<bool>& selected,
                                    ExtractSink& sink) {
    // block_ is allocated once, lazily, and reused by every folder and by CheckFirstStream.
    if (block_.empty()) block_.resize(kBlockSize);
    SinkOutput output(*this, sink, block_);
    if (!FolderIsEncrypted(database_.streams.folders[task.folder])) {
        DecodeStreams(task, *OpenStream(task.folder), selected, output);
        return;
    }
    // Settled first, so that a wrong password is found before any data reaches the sink.
    SettlePassword(task.folder, task.firstStream);
    try {
        DecodeStreams(task, *OpenStream(task.folder), selected, output);
    } catch (const ArchiveError&) {
        RaiseEncrypted(std::current_exception());
    }
    // Confirmed only after the whole folder decoded with matching CRCs.
    context_.passwords.Confirm();
}

void SevenZipArchive::RaiseEncrypted(std::exception_ptr failure) {
    try {
        // A failure that is not an ArchiveError is not caught here and leaves unchanged.
        std::rethrow_exception(std::move(failure));
    } catch (const ArchiveError& error) {
        if (MayMeanWrongPassword(error)) ThrowWrongPassword(error);
        throw;
    }
}

void SevenZipArchive::DecodeStreams(const FolderTask& task, InStream& stream,
                                    const std::vector<bool>& selected, FolderOutput& output) const {
    // Streams before the last wanted one are decoded even when unselected, since a folder's data
    // can only be read in order; their bytes go into output.Buffer(false) and are dropped.
    for (std::size_t s = 0; s <= task.lastWanted; ++s) {
        const auto entry = task.entryOfStream[s];
        // Begin is not called for streams no file claims or for unselected entries, and a sink
        // that answers false also skips the entry.
        const bool wanted = entry && selected[*entry] && output.Begin(*entry);
        std::uint64_t remaining = database_.streams.substreamSizes[task.firstStream + s];
        while (remaining > 0) {
            const std::span<std::uint8_t> buffer = output.Buffer(wanted);
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), remaining));
            // A short read means the folder's stream ends before the sizes stored for it.
            if (ReadFull(stream, buffer.first(n)) != n) ThrowCorruptData("the data ends early");
            remaining -= n;
            if (wanted) output.Data(n);
        }
        if (wanted) output.End(*entry, database_.streams.substreamCrcs[task.firstStream + s]);
    }
}

std::unique_ptr<InStream> SevenZipArchive::OpenStream(std::size_t folderIndex) {
    // This overload gives the folder the whole memory limit and keeps only the stream.
    return OpenStream(folderIndex, context_.memoryLimit).stream;
}

// Each opening gets a fresh budget, and the memory taken is what the decoders took from it: a
// limit of 64 MiB with 40 MiB left reports 24 MiB.
OpenedFolder SevenZipArchive::OpenStream(std::size_t folderIndex, std::uint64_t memory) {
    MemoryBudget budget(memory);
    OpenedFolder opened;
    try {
        opened.stream = OpenFolderStream(database_.streams, folderIndex, source_, context_, budget);
    } catch (const std::bad_alloc&) {
        throw ArchiveError(KEL_ERROR_OUT_OF_MEMORY, "no memory for a decoder");
    }
    opened.memory = memory - budget.Left();
    return opened;
}

// Each try reopens the folder and checks its first stream. When Reject finds no other password to
// try, the last failure is thrown as a wrong password. When no password can change from the start,
// nothing is checked here, and the decoding itself reports the failure.
void SevenZipArchive::SettlePassword(std::size_t folderIndex, std::size_t firstStream) {
    CallPasswords& passwords = context_.passwords;
    while (passwords.MayChange()) {
        const std::optional<ArchiveError> failure = CheckFirstStream(folderIndex, firstStream);
        if (!failure) {
            passwords.Confirm();
            return;
        }
        if (!passwords.Reject()) ThrowWrongPassword(*failure);
    }
}

// Decodes only the first substream of the folder. Failures that cannot mean a wrong password are
// thrown; the others, and a CRC mismatch, are returned. A first file without a stored CRC passes
// once its bytes are read.
std::optional<ArchiveError> SevenZipArchive::CheckFirstStream(std::size_t folderIndex,
                                                              std::size_t firstStream) {
    std::unique_ptr<InStream> stream = OpenStream(folderIndex);
    if (block_.empty()) block_.resize(kBlockSize);
    const std::span<std::uint8_t> block(block_);
    std::uint64_t remaining = database_.streams.substreamSizes[firstStream];
    Crc32 crc;
    try {
        while (remaining > 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), remaining));
            if (ReadFull(*stream, block.first(n)) != n) ThrowCorruptData("the data ends early");
            crc.Update(block.first(n));
            remaining -= n;
        }
    } catch (const ArchiveError& error) {
        if (!MayMeanWrongPassword(error)) throw;
        return error;
    }
    const auto expected = database_.streams.substreamCrcs[firstStream];
    if (expected && crc.Value() != *expected) {
        return ArchiveError(KEL_ERROR_CRC_MISMATCH, "CRC check failed for the first file");
    }
    return std::nullopt;
}

}  // namespace kel::archive
