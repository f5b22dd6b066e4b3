// An opened 7z archive: its entries as the library lists them, and the decoding of selected
// entries' data in archive order, folder by folder, with every file's CRC checked. Solid folders
// are decoded once, from their start up to the last selected file; folders without a selected
// file are not touched. A CRC or data failure in an encrypted folder is reported as
// KEL_ERROR_WRONG_PASSWORD. Folders are decoded on worker threads when the context allows
// (folder_pipeline.h); the sink is called on the calling thread either way. Portable core: bytes
// come from a ByteSource, data goes to an ExtractSink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/byte_source.h"
#include "archive/decode_context.h"
#include "archive/in_stream.h"
#include "archive/sevenzip_database.h"

namespace kel::archive {

struct ArchiveEntry {
    std::u16string name;              // as stored, separators turned into '\'
    std::optional<std::string> utf8;  // the name in UTF-8; nothing when it is not valid UTF-16
    bool isFolder = false;
    bool hasData = false;  // false for folders and empty files
    std::uint64_t size = 0;
    std::uint64_t packedSize = 0;
    std::optional<std::uint32_t> crc;
    std::uint64_t modified = 0;  // FILETIME (UTC), 0 when unknown
    std::uint32_t attributes = 0;
};

// Where the extracted data goes, in archive order; called on the calling thread only.
class ExtractSink {
  public:
    virtual ~ExtractSink() = default;
    // An entry's data begins; false skips it (its bytes are decoded but not handed on).
    virtual bool BeginEntry(std::size_t entry) = 0;
    virtual void EntryData(std::span<const std::uint8_t> bytes) = 0;
    // All of the entry's bytes arrived and matched its CRC.
    virtual void EndEntry(std::size_t entry) = 0;
};

class FolderOutput;
struct OpenedFolder;

class SevenZipArchive {
  public:
    // Reads the table of contents; any damage or unsupported structure of it throws ArchiveError
    // with KEL_ERROR_CANNOT_OPEN (or OUT_OF_MEMORY / READ_FAILED when that was the cause).
    SevenZipArchive(ByteSource& source, DecodeContext& context);

    const std::vector<ArchiveEntry>& Entries() const { return entries_; }

    // Hands the data of every selected file entry (folders are ignored) to the sink: files with
    // data in archive order, then empty files. `selected` has one flag per entry. Throws
    // ArchiveError: CRC_MISMATCH, CORRUPT_DATA, UNSUPPORTED_METHOD, WRONG_PASSWORD,
    // PASSWORD_REQUIRED, ...; whatever the sink throws passes through.
    void Extract(const std::vector<bool>& selected, ExtractSink& sink);

  private:
    // A folder with a selected entry: where its substreams start, the entry each one belongs to
    // (none for streams no file claims), and the last one holding a selected entry.
    struct FolderTask {
        std::size_t folder = 0;
        std::size_t firstStream = 0;
        std::vector<std::optional<std::size_t>> entryOfStream;
        std::size_t lastWanted = 0;
    };
    class PipelineJobs;

    std::vector<FolderTask> PlanFolders(const std::vector<bool>& selected) const;
    std::unique_ptr<InStream> OpenStream(std::size_t folder);
    OpenedFolder OpenStream(std::size_t folder, std::uint64_t memory);
    // While another password could replace the one in use, an encrypted folder's first file is
    // decoded and checked before any of its data is handed on, and the next password is taken
    // when it fails: so a wrong first password never writes a file. Throws
    // KEL_ERROR_WRONG_PASSWORD when no password fits.
    void SettlePassword(std::size_t folder, std::size_t firstStream);
    // Decodes the folder's first stream and checks its CRC; answers the failure, if any, that a
    // wrong password could cause (others throw).
    std::optional<ArchiveError> CheckFirstStream(std::size_t folder, std::size_t firstStream);
    // Decodes a folder on the calling thread alone.
    void ExtractFolder(const FolderTask& task, const std::vector<bool>& selected,
                       ExtractSink& sink);
    // Decodes a folder's substreams up to the last selected one into `output`, with their CRCs.
    // Reads nothing of the archive but the stream: workers call it for several folders at once.
    void DecodeStreams(const FolderTask& task, InStream& stream, const std::vector<bool>& selected,
                       FolderOutput& output) const;
    // Raises a failure of an encrypted folder's data as a wrong password when it may be one.
    [[noreturn]] static void RaiseEncrypted(std::exception_ptr failure);

    ByteSource& source_;
    DecodeContext& context_;
    ArchiveDatabase database_;
    std::vector<ArchiveEntry> entries_;
    std::vector<std::size_t> fileOfEntry_;  // database file index of each entry
    std::vector<std::uint8_t> block_;       // transfer buffer, shared by all folders
};

}  // namespace kel::archive
