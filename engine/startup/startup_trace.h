// The trace-log markers of the engine's process around the run: the whole process, the start-up
// steps before the script runs, the end after it, and the end of a setup whose removable medium
// was taken out. The run's own markers are the interpreter's (run_trace, interpreter.h). Each text
// is named once here. Portable core.
#pragma once

namespace kel::startup_trace {

inline constexpr const char* kEngine = "<Tarnwick>";
inline constexpr const char* kEngineEnd = "</Tarnwick>";
inline constexpr const char* kSetupSplash = "  <SetupSplash>";
inline constexpr const char* kSetupSplashEnd = "  </SetupSplash>";
inline constexpr const char* kRunScript = "  <RunScript>";
inline constexpr const char* kRunScriptEnd = "  </RunScript>";
inline constexpr const char* kFree = "  <Free>";
inline constexpr const char* kFreeEnd = "  </Free>";
inline constexpr const char* kCachedSupportDir = "  <CachedSupportDir>";
inline constexpr const char* kCachedSupportDirEnd = "  </CachedSupportDir>";
inline constexpr const char* kStubSize = "    <StubSize>";
inline constexpr const char* kStubSizeEnd = "    </StubSize>";
inline constexpr const char* kStubData = "    <StubData>";
inline constexpr const char* kStubDataEnd = "    </StubData>";
inline constexpr const char* kGlobalLists = "    <GlobalLists>";
inline constexpr const char* kGlobalListsEnd = "    </GlobalLists>";
inline constexpr const char* kSupportDir = "    <SupportDir>";
inline constexpr const char* kSupportDirEnd = "    </SupportDir>";
inline constexpr const char* kExtractArchive = "    <ExtractArchive>";
inline constexpr const char* kExtractArchiveEnd = "    </ExtractArchive>";
inline constexpr const char* kExtractResource = "    <ExtractResource>";
inline constexpr const char* kExtractResourceEnd = "    </ExtractResource>";
inline constexpr const char* kResourcePath = "    <ResourcePath>";
inline constexpr const char* kResourcePathEnd = "    </ResourcePath>";
inline constexpr const char* kDialogs = "    <Dialogs>";
inline constexpr const char* kDialogsEnd = "    </Dialogs>";
inline constexpr const char* kPrematureEject = "  <RemovableMediaPrematureEject>";
inline constexpr const char* kPrematureEjectEnd = "  </RemovableMediaPrematureEject>";

}  // namespace kel::startup_trace
