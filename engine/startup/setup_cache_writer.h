// The writing side of the setup cache. After "Apply Changes" installed (or advertised) the
// product, the cache folder (CacheBase by ALLUSERS + revision code + "\") receives a copy of the
// engine, the installer database, the payload, "kel.lib" and "setup.bmp", the selections,
// recorded properties and pin list of this run (through the SelectionSave seam), the chosen
// language (".lan"), the product-code marker of build layout 2 and "instance.dat"; then the
// uninstall entries and the cache registration are written (uninstall_registration.h). After a
// removal the cache folder goes (cache_folder.h) unless SAVEDATA is true, and the entries go in
// every case. At the end of every run the write-back hides the cache folder, sets its compression
// and saves the persisted variables with the selections.
//
// Sound behaviour beyond the obvious:
//  - the product version is checked before anything is written;
//  - a file is never copied onto itself (a maintenance run started from the cache);
//  - a copy or save that fails stops the write before "instance.dat" and the registry, so the
//    uninstall entry never points at an incomplete cache; the failure is reported to the caller;
//  - the files of this run's state are replaced whole;
//  - only a folder that is a cache folder is ever deleted.
// Portable core over the ports of engine/platform.
#pragma once

#include <string>
#include <string_view>

#include "engine/platform/file_maintenance.h"
#include "engine/platform/file_system.h"
#include "engine/platform/registry_writer.h"
#include "engine/platform/system_facts.h"
#include "engine/run/engine_globals.h"
#include "engine/run/selection_save.h"
#include "engine/run/setup_cache_seam.h"
#include "engine/run/trace_log.h"
#include "engine/script/script_model.h"
#include "engine/startup/setup_bootstrap.h"

namespace kel {

inline constexpr std::string_view kCacheSourcesSwitch = "#CACHESOURCES#";
inline constexpr std::string_view kSaveDataVariable = "SAVEDATA";
inline constexpr std::string_view kCompressCacheSwitchVariable = "QORV_COMPRESS_INSTALLER_CACHE";
inline constexpr std::string_view kLanguageFileExtension = ".lan";
inline constexpr std::string_view kCacheTraceFailure = "    Setup cache: ";

struct CacheWritePorts {
    FileSystem& files;
    FileMaintenance& maintenance;
    RegistryWriter& registry;
    SystemFacts& system;
};

class SetupCacheWriter final : public SetupCacheSeam {
  public:
    SetupCacheWriter(CacheWritePorts ports, SetupBootstrap& bootstrap, EngineGlobals& globals,
                     SelectionSave& save, TraceLog& trace)
        : ports_(ports), bootstrap_(bootstrap), globals_(globals), save_(save), trace_(trace) {}

    // The script of the run; nothing is written before it is known.
    void SetScript(const ScriptModel& script) { script_ = &script; }

    CacheWriteOutcome WriteCacheAfterApply(const CacheWriteRequest& request) override;
    // After the interpreter returned (or the medium was ejected). `showIntermediate` sees the
    // intermediate texts of the CACHESOURCES switch's expansion.
    void WriteBackAfterRun(const std::string& platformMode,
                           const ScriptModel::IntermediateSink& showIntermediate = {});

    bool CacheWritten() const { return cacheWritten_; }
    bool CacheRemoved() const { return cacheRemoved_; }

  private:
    CacheWriteOutcome WriteCache(const CacheWriteRequest& request, const std::string& cacheDir,
                                 bool advertised);
    // The selections file's data-folder line: the short form of DATADIR.
    std::string DataFolderLine();
    // TITLE, which names the uninstall key; the instance's title while TITLE is empty.
    std::string Title() const;
    void RemoveCache(const std::string& cacheDir, const std::string& cacheBase);
    bool CopyIntoCache(const std::string& from, const std::string& to, std::string& error);
    bool CompressionWanted() const;
    void Trace(const std::string& text);

    CacheWritePorts ports_;
    SetupBootstrap& bootstrap_;
    EngineGlobals& globals_;
    SelectionSave& save_;
    TraceLog& trace_;
    const ScriptModel* script_ = nullptr;
    bool cacheWritten_ = false;
    bool cacheRemoved_ = false;
};

}  // namespace kel
