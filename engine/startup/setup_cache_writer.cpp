// The setup cache's writing side (see setup_cache_writer.h).
#include "engine/startup/setup_cache_writer.h"

#include "engine/base/ansi_text.h"
#include "engine/base/path_text.h"
#include "engine/base/text_lines.h"
#include "engine/base/text_rules.h"
#include "engine/run/selection_restore.h"
#include "engine/startup/cache_folder.h"
#include "engine/startup/instance_data.h"
#include "engine/startup/uninstall_registration.h"
#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Values compared with script_->buildLayout. Layout 2 gets an empty product-code marker file in
// the cache, and its uncached sources are removed on write-back. Layout 3 takes its write-back
// folder name from the bootstrap's installed revision folder instead of the revision code.
constexpr std::int32_t kBuildLayoutCacheData = 2;
constexpr std::int32_t kBuildLayoutInstalledCache = 3;
// Names appended to the engine's folder or base name on the source side and to the cache folder on
// the target side, so the cache mirrors the layout next to the engine.
constexpr std::string_view kDatabaseExtension = ".msi";
constexpr std::string_view kPayloadExtension = ".res";
constexpr std::string_view kPropertyFileExtension = ".par";
constexpr std::string_view kArchiveLibraryFile = "kel.lib";
constexpr std::string_view kSplashFile = "setup.bmp";

// Two texts naming the same file: the engine keeps full paths, compared as Windows does.
bool SamePath(const std::string& a, const std::string& b) { return EqualsIgnoreCase(a, b); }

}  // namespace

// Every cache message gets the kCacheTraceFailure prefix, so failures of this writer share one
// label and indent in the trace log.
void SetupCacheWriter::Trace(const std::string& text) {
    trace_.Write(std::string(kCacheTraceFailure) + text);
}

// Read on each call, so a script change between the apply and the write-back is seen. The result
// sets compression on the cache folder, the advertised subfolder and the write-back folder.
bool SetupCacheWriter::CompressionWanted() const {
    return IsTrueText(GetVariable(kCompressCacheSwitchVariable));
}

// True when the copy happened or was not needed. On false, `error` names both paths and WriteCache
// stops the whole write with it.
bool SetupCacheWriter::CopyIntoCache(const std::string& from, const std::string& to,
                                     std::string& error) {
    // A maintenance run started from the cache finds its files in place already.
    if (SamePath(from, to)) return true;
    // A companion a setup does not ship (a splash picture, a patch instead of a database).
    if (!ports_.files.FileExists(from)) return true;
    // Gives an existing target normal attributes before the copy, so that a read-only or hidden
    // file left in the cache does not block the overwrite.
    ports_.files.SetNormalAttributes(to);
    if (ports_.files.CopyTo(from, to)) return true;
    error = "cannot copy " + from + " to " + to;
    return false;
}

// Writes nothing, and returns a default outcome, when no script is set or the apply ended neither
// complete nor with a reboot pending. Install and advertise write the cache and then the registry.
// Every other request removes the cache.
CacheWriteOutcome SetupCacheWriter::WriteCacheAfterApply(const CacheWriteRequest& request) {
    if (!script_) return {};
    if (request.result != kApplyComplete && request.result != kApplyReboot) return {};
    // ALLUSERS chooses which cache base the bootstrap returns. The same flag goes into the
    // uninstall facts, so the registry entries match the folder.
    const bool allUsers = IsTrueText(GetVariable(predefined::kAllUsers));
    const std::string cacheDir = bootstrap_.CacheDir(allUsers);
    // A request that is neither install nor uninstall counts as advertising: the cache gets an
    // advertised subfolder.
    const bool advertised = !request.install && !request.uninstall;

    FileSystem& files = ports_.files;
    const std::string advertisedFolder = cacheDir + std::string(kAdvertisedFolderName);
    if (request.install || advertised) {
        // Computed (and checked) before the first change to the disk or the registry.
        UninstallFacts facts;
        facts.productCode = bootstrap_.Identity().productCode;
        facts.title = Title();
        facts.cacheDir = cacheDir;
        facts.engineFileName = FileNameOf(globals_.exePath);
        facts.exeBaseName = globals_.exeBaseName;
        facts.headerValues = script_->uninstallInfo;
        facts.targetDir = GetVariable(predefined::kTargetDir);
        facts.allUsers = allUsers;
        facts.ntFamily = ports_.system.IsNtFamily();
        const std::vector<RegistryEntry> entries = UninstallEntries(facts);

        // A failed cache write is traced and returned as is, before WriteRegistryEntries is
        // reached.
        CacheWriteOutcome outcome = WriteCache(request, cacheDir, advertised);
        if (!outcome.complete) {
            Trace(outcome.error);
            return outcome;
        }
        std::string failed;
        // A registry failure after a complete cache turns the outcome into a failure carrying the
        // value names reported in `failed`. The cache files already written stay in place.
        if (!WriteRegistryEntries(ports_.registry, UninstallRoot(facts), entries, failed)) {
            outcome = {false, "cannot write the registry values " + failed};
            Trace(outcome.error);
        }
        return outcome;
    }
    // Reached for an uninstall. The advertised subfolder goes first, then RemoveCache handles the
    // cache folder and the uninstall entries.
    files.RemoveFolder(advertisedFolder);
    if (request.uninstall) RemoveCache(cacheDir, bootstrap_.CacheBase(allUsers));
    return {};
}

std::string SetupCacheWriter::Title() const {
    std::string title = GetVariable(predefined::kTitle);
    // An empty title would name the uninstall key's parent, where every product lives.
    return title.empty() ? bootstrap_.Identity().title : title;
}

// Falls back to the long DATADIR whenever ShortPathName returns an empty text.
std::string SetupCacheWriter::DataFolderLine() {
    const std::string dataDir = GetVariable(predefined::kDataDir);
    const std::string shortForm = ports_.files.ShortPathName(dataDir);
    return shortForm.empty() ? dataDir : shortForm;
}

// Steps in order: folder and compression, advertised subfolder, layout-2 marker, copies, state
// files, and the instance file last. Each failure returns a message at once, and the later steps
// are skipped.
CacheWriteOutcome SetupCacheWriter::WriteCache(const CacheWriteRequest& request,
                                               const std::string& cacheDir, bool advertised) {
    FileSystem& files = ports_.files;
    const bool compress = CompressionWanted();
    // ForceFolders makes the whole chain of folders. If it fails, nothing else is touched.
    if (!files.ForceFolders(cacheDir)) return {false, "cannot create the folder " + cacheDir};
    ports_.maintenance.SetCompression(cacheDir, compress);
    const std::string advertisedFolder = cacheDir + std::string(kAdvertisedFolderName);
    // The advertised subfolder exists only after an advertise. An install removes one left behind
    // by an earlier advertise.
    if (advertised) {
        files.CreateFolder(advertisedFolder);
        ports_.maintenance.SetCompression(advertisedFolder, compress);
    } else {
        files.RemoveFolder(advertisedFolder);
    }
    const SetupIdentity& identity = bootstrap_.Identity();
    // The marker is an empty file named by the product code directly in cacheDir. An existing
    // marker is left as it is, and RemoveCache deletes it unless SAVEDATA is true.
    if (script_->buildLayout == kBuildLayoutCacheData) {
        const std::string marker = cacheDir + identity.productCode;
        if (!files.FileExists(marker) && !files.WriteFile(marker, "")) {
            return {false, "cannot create the file " + marker};
        }
    }

    const std::string& base = globals_.exeBaseName;
    // A replacement database from the request is stored under the standard name. For example, base
    // "setup" with replacement "C:\x\new.msi" becomes cacheDir + "setup.msi".
    const std::string database = request.replacementDatabase.empty()
                                     ? globals_.exeDir + base + std::string(kDatabaseExtension)
                                     : request.replacementDatabase;
    // Source and target pairs, copied in this order. The engine keeps its own file name in the
    // cache. CopyIntoCache skips missing sources, and the first failure stops the rest.
    const std::pair<std::string, std::string> copies[] = {
        {globals_.exePath, cacheDir + FileNameOf(globals_.exePath)},
        {database, cacheDir + base + std::string(kDatabaseExtension)},
        {globals_.exeDir + base + std::string(kPayloadExtension),
         cacheDir + base + std::string(kPayloadExtension)},
        {globals_.exeDir + std::string(kArchiveLibraryFile),
         cacheDir + std::string(kArchiveLibraryFile)},
        {globals_.exeDir + std::string(kSplashFile), cacheDir + std::string(kSplashFile)},
    };
    std::string error;
    for (const auto& [from, to] : copies) {
        if (!CopyIntoCache(from, to, error)) return {false, error};
    }

    // State files share cacheDir plus the engine's base name. For example, "C:\Cache\R\" with
    // "setup" gives "C:\Cache\R\setup", followed by each extension.
    const std::string stateBase = cacheDir + base;
    const std::string dataFolderLine = DataFolderLine();
    const std::string selections = stateBase + std::string(kSelectionFileExtension);
    const std::string properties = stateBase + std::string(kPropertyFileExtension);
    const std::string pinList = stateBase + std::string(kPinListExtension);
    // Any save failure returns before cacheWritten_ is set, so the write-back then only updates
    // the selections tail.
    if (!save_.SaveSelections(selections, dataFolderLine, request.platformMode)) {
        return {false, "cannot write " + selections};
    }
    if (!save_.SaveRecordedProperties(properties)) return {false, "cannot write " + properties};
    if (!save_.SavePinList(pinList)) return {false, "cannot write " + pinList};
    const std::string languageFile = stateBase + std::string(kLanguageFileExtension);
    const std::string language = GetVariable(predefined::kLanguage);
    // With no language chosen, an earlier language file is removed so that it cannot carry an old
    // choice forward.
    if (language.empty()) {
        files.RemoveFile(languageFile);
    } else if (!files.ReplaceFileContent(languageFile, JoinTextLines({language}))) {
        return {false, "cannot write " + languageFile};
    }
    // Tells WriteBackAfterRun to rewrite the whole selections file, and clears cacheRemoved_ so
    // that the write-back goes ahead.
    cacheWritten_ = true;
    cacheRemoved_ = false;

    // Three lines: product code, revision code and title. They are written only after every other
    // cache file has succeeded.
    const std::string instanceFile = cacheDir + std::string(kInstanceFileName);
    const std::string instance =
        JoinTextLines({identity.productCode, identity.revisionCode, Title()});
    if (!files.ReplaceFileContent(instanceFile, instance)) {
        return {false, "cannot write " + instanceFile};
    }
    return {};
}

// With SAVEDATA true, the folder and marker stay and cacheRemoved_ stays false. The uninstall
// entries are deleted either way.
void SetupCacheWriter::RemoveCache(const std::string& cacheDir, const std::string& cacheBase) {
    if (!IsTrueText(GetVariable(kSaveDataVariable))) {
        if (script_->buildLayout == kBuildLayoutCacheData) {
            ports_.files.RemoveFile(cacheDir + bootstrap_.Identity().productCode);
        }
        // A refused or failed removal is only traced, not reported to the caller. cacheRemoved_ is
        // set in both cases too.
        switch (RemoveCacheFolder(ports_.files, ports_.maintenance, cacheDir, cacheBase)) {
            case CacheRemoval::kRefused:
                Trace("not a cache folder, left in place: " + cacheDir);
                break;
            case CacheRemoval::kFailed:
                Trace("cannot remove " + cacheDir);
                break;
            default:
                break;
        }
        cacheRemoved_ = true;
    }
    // Title() falls back to the instance's title exactly as during the write, so the key that is
    // deleted is the one that was written.
    DeleteUninstallEntries(ports_.registry, Title(), bootstrap_.Identity().productCode);
}

// Runs after every run. It decides the cache base, may prune sources, and then saves the persisted
// variables into the selections file.
void SetupCacheWriter::WriteBackAfterRun(const std::string& platformMode,
                                         const ScriptModel::IntermediateSink& showIntermediate) {
    if (!script_) return;
    FileSystem& files = ports_.files;
    const std::string& revision = bootstrap_.Identity().revisionCode;
    const std::string& base = globals_.exeBaseName;
    // The per-user rule: the user's own cache unless it holds no selections of this build.
    const bool allUsers = !files.FileExists(bootstrap_.CacheBase(false) + revision + "\\" + base +
                                            std::string(kSelectionFileExtension));
    const std::string cacheBase = bootstrap_.CacheBase(allUsers);
    // The CACHESOURCES switch is expanded and upper-cased, and only the exact text "FALSE" removes
    // the uncached sources. This applies to layout 2 only.
    if (script_->buildLayout == kBuildLayoutCacheData &&
        UpperCase(script_->ExpandCompilerVariables(kCacheSourcesSwitch, showIntermediate)) ==
            "FALSE") {
        RemoveUncachedSources(files, cacheBase + revision + "\\", cacheBase);
    }
    // After a removal in this run, nothing below recreates the cache folder.
    if (cacheRemoved_) return;
    const std::string folderName = script_->buildLayout == kBuildLayoutInstalledCache
                                       ? bootstrap_.InstalledRevisionFolder()
                                       : revision;
    // An empty folder name, for example no installed revision folder in layout 3, ends the
    // write-back.
    if (folderName.empty()) return;
    const std::string folder = cacheBase + folderName + "\\";
    const bool persisted = save_.HasPersistedVariables();
    // The folder is created only when there are persisted variables, but hiding and compression
    // are applied to it in any case.
    if (persisted && !files.ForceFolders(folder)) Trace("cannot create the folder " + folder);
    ports_.maintenance.SetHidden(folder);
    ports_.maintenance.SetCompression(folder, CompressionWanted());
    if (!persisted || !files.FolderExists(folder)) return;
    const std::string selections = folder + base + std::string(kSelectionFileExtension);
    // After WriteCache succeeded in this run, the whole file is rewritten with the data-folder
    // line. Otherwise only its tail is updated with the platform mode.
    const bool saved = cacheWritten_
                           ? save_.SaveSelections(selections, DataFolderLine(), platformMode)
                           : save_.UpdateSelectionsTail(selections, platformMode);
    if (!saved) Trace("cannot write " + selections);
}

}  // namespace kel
