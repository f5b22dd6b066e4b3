// "Extract 7Zip Archive" (see archive_commands.h).
#include "engine/media/archive_commands.h"

#include <memory>

#include "engine/base/text_rules.h"
#include "engine/run/progress_protocol.h"
#include "engine/run/worker_wait.h"
#include "engine/media/direct_extract_media.h"
#include "engine/script/cancel_outcome.h"

namespace kel {
namespace {

void ExtractSevenZipArchive(CommandContext& context, const ArchivePorts& archives) {
    FileRedirectionGuard redirection(context);
    RunState& run = context.Run();
    DirectExtractInputs inputs;
    inputs.archivePath = context.Path(1);
    inputs.targetFolder = context.Path(2);
    inputs.password = context.Expanded(4);
    inputs.answerFlag = IsTrueText(context.Expanded(5));
    inputs.modeFlag = IsTrueText(context.Expanded(6));
    inputs.platformMode = run.platformMode;
    const bool hasResult = !context.Raw(3).empty();

    // Shared with the thread: a worker left behind after a cancel keeps its state alive.
    auto media = std::make_shared<TDirectExtractMedia>(
        MediaWorkerPorts{archives, run.ports.files, run.ports.clock, run.seams.views},
        std::move(inputs));
    WorkerThread worker(*run.ports.waker, run.seams.dialogs.CurrentWindowHandle());
    WorkerWaitSettings wait{run.ports.messages, run.ports.clock, run.seams.watchdogs};
    wait.silent = run.globals.silentMode;
    const WorkerWaitResult waited = RunAndWait(
        worker, WorkerKind::kDirectExtractMedia,
        [media](WorkerSignals& thread) { media->Execute(thread); }, wait);

    // A worker left behind still owns its results: only the cancel outcome is reported.
    if (waited.leftBehind) {
        ApplyCancelOutcome(context, kExtractCancelReason);
        return;
    }
    if (CancelRequested() && ApplyCancelOutcome(context, kExtractCancelReason)) return;
    if (!hasResult) return;
    std::string outcome = media->Succeeded() ? kExtractSuccessText : media->ErrorText();
    // A failure that escaped the worker's own handling has only the thread's text.
    if (!media->Succeeded() && outcome.empty()) outcome = worker.ErrorText();
    context.SetResult(context.VariableName(3), outcome);
}

}  // namespace

void RegisterArchiveCommands(CommandTable& table, const ArchivePorts& archives) {
    table.Add(kExtractSevenZipArchive,
              [&archives](CommandContext& context) { ExtractSevenZipArchive(context, archives); });
}

}  // namespace kel
