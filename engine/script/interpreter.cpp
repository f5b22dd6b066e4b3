// The interpreter (see interpreter.h). The numbered comments follow the order of a run: the
// preparation steps, then the steps of the statement loop.
#include "engine/script/interpreter.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/base/ansi_text.h"
#include "engine/base/text_rules.h"
#include "engine/run/progress_protocol.h"
#include "engine/script/conditions.h"
#include "engine/script/engine_messages.h"
#include "engine/script/flow_control.h"
#include "engine/script/script_error.h"
#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// This reason accompanies the ABORT write at loop step 10.
constexpr std::string_view kCancelStateReason = "Cancel State";
// RefreshProgress always publishes on this fixed range; it does not read the min and max exchange
// variables.
constexpr int kProgressMinimum = 0;
constexpr int kProgressMaximum = 100;
constexpr int kMillisecondsPerSecond = 1000;

namespace name = predefined;

// The background-task exchange variables and their values at the start of a run; the two tick
// variables get the tick count.
struct ExchangeVariable {
    std::string_view name;
    std::string_view value;
};
// These are written in preparation step 3, right after the store is cleared and before the phases
// define their pre-initialization variables.
constexpr ExchangeVariable kExchangeVariables[] = {
    {progress_var::kProgress, "0"},
    {progress_var::kMax, "100"},
    {progress_var::kMin, "0"},
    {progress_var::kProgressText, ""},
    {progress_var::kFinished, "FALSE"},
    {progress_var::kCancelled, "FALSE"},
    {progress_var::kIsCancelled, "FALSE"},
};
constexpr std::string_view kTickVariables[] = {progress_var::kLastDelegateTick,
                                               progress_var::kLastActiveTick};

// The last dot is replaced only when it lies after the last separator. "C:\x\db.dat" becomes
// "C:\x\db" plus the extension, while "C:\a.b\db" gets the extension appended.
std::string WithExtension(const std::string& path, std::string_view extension) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + std::string(extension);
    }
    return path.substr(0, dot) + std::string(extension);
}

// The direction in which a dialog's outcome sends the wizard navigation.
WizardDirection DirectionOf(DialogOutcome outcome, WizardDirection current) {
    // A statement that left no outcome keeps the current direction.
    switch (outcome) {
        case DialogOutcome::kNext:
            return WizardDirection::kForward;
        case DialogOutcome::kBack:
            return WizardDirection::kBack;
        case DialogOutcome::kCancel:
            return WizardDirection::kLeave;
        case DialogOutcome::kNone:
            break;
    }
    return current;
}

// One object per RunScript call holds all the state of a single run.
class ScriptInterpreter {
  public:
    ScriptInterpreter(const ScriptModel& script, const std::string& databasePath,
                      const RunEnvironment& environment, const StatementCallback& callback);

    RunResult Run();

  private:
    bool Prepare(RunResult& early);
    void PlanStatements();
    void BuildLabelTable();
    bool DatabasePresent() const;
    void InitializeRun();
    void StatementLoop();
    void RefreshEngineFlags();
    void RefreshDateAndTime();
    void RefreshLanguage();
    void RefreshProgress();
    void Execute(std::size_t index);
    void NoteMissingHandler(std::size_t index);
    void GoTo(const CommandContext& statement);
    void ShowRuntimeError(const std::string& message);
    void ExitProcedure();

    const ScriptModel& script_;
    const std::string& databasePath_;
    const StatementCallback& callback_;
    const CommandTable& commands_;
    // run_ must be declared before phases_ and dialogs_, which are bound to seams inside it during
    // construction.
    RunState run_;
    RunPhases& phases_;
    DialogSeam& dialogs_;
    EngineGlobals& globals_;
    GapNotes gaps_;

    // One entry per statement, in statement order.
    std::vector<FlowStatement> flow_;
    // A null entry means the command table has no handler for that statement's command.
    std::vector<const CommandHandler*> handlers_;
    // A plugin statement bypasses both its flow kind and its handler in Execute.
    std::vector<bool> plugins_;
    // The statements whose missing handler the trace log has shown.
    std::vector<bool> missingHandlerNoted_;
    // Keys are upper-cased label names; values are statement indexes.
    std::unordered_map<std::string, std::size_t> labels_;

    // This counter is 1-based: statement index is counter_ - 1, and 0 means no statement has been
    // read yet.
    std::size_t counter_ = 0;
    // Both skip flags are set by Execute and consumed at step 7 of the next loop pass.
    bool skipToBranch_ = false;
    bool skipToEnd_ = false;
    // The "Else If" at this position was reached by a branch skip and is evaluated.
    std::optional<std::size_t> handedOverElseIf_;
    // Set by a wizard loop statement; cleared when navigation leaves the loop or a GoTo jumps.
    bool wizardMode_ = false;
    WizardDirection direction_ = WizardDirection::kForward;

    std::string loadedLanguage_;
    // These fields cache the last local time read, the tick count when it was read, and the ticks
    // until its second may end.
    std::optional<LocalTime> lastTime_;
    std::uint32_t lastTimeTick_ = 0;
    std::uint32_t untilNextSecond_ = 0;
    std::string dateText_;
    std::string timeText_;
    // These fields cache the last published progress text and position, so an unchanged pair is
    // not published again.
    std::string lastProgressText_;
    int lastProgressValue_ = 0;
};

// Function-local statics are created on first use and shared by every run whose environment
// supplies no seam of its own.
RunPhases& DefaultPhases() {
    static RunPhases phases;
    return phases;
}
Localizer& DefaultLocalizer() {
    static Localizer localizer;
    return localizer;
}
DialogSeam& DefaultDialogs() {
    static DialogSeam dialogs;
    return dialogs;
}
PluginSeam& DefaultPlugins() {
    static PluginSeam plugins;
    return plugins;
}
PlatformViews& DefaultViews() {
    static PlatformViews views;
    return views;
}

// Each seam comes from the environment when given, else from the shared default.
RunSeams ResolveSeams(const RunEnvironment& environment) {
    return {environment.phases ? *environment.phases : DefaultPhases(),
            environment.localizer ? *environment.localizer : DefaultLocalizer(),
            environment.dialogs ? *environment.dialogs : DefaultDialogs(),
            environment.plugins ? *environment.plugins : DefaultPlugins(),
            environment.views ? *environment.views : DefaultViews(),
            environment.watchdogs ? *environment.watchdogs : NoWatchdogs()};
}

// With no command table in the environment, the built-in one is used.
ScriptInterpreter::ScriptInterpreter(const ScriptModel& script, const std::string& databasePath,
                                     const RunEnvironment& environment,
                                     const StatementCallback& callback)
    : script_(script),
      databasePath_(databasePath),
      callback_(callback),
      commands_(environment.commands ? *environment.commands : BuiltInCommands()),
      run_(script, environment.globals, environment.trace, environment.ports,
           ResolveSeams(environment)),
      phases_(run_.seams.phases),
      dialogs_(run_.seams.dialogs),
      globals_(environment.globals),
      gaps_(environment.trace) {}

// Hands the seams the notes of this run for its length.
class GapNotesAttachment {
  public:
    // Construction attaches the notes and destruction detaches them on every exit from Run,
    // including early returns and exceptions. The watchdogs seam is not given the notes.
    GapNotesAttachment(const RunSeams& seams, GapNotes& notes) : seams_(seams) { Attach(&notes); }
    ~GapNotesAttachment() { Attach(nullptr); }
    GapNotesAttachment(const GapNotesAttachment&) = delete;
    GapNotesAttachment& operator=(const GapNotesAttachment&) = delete;

  private:
    void Attach(GapNotes* notes) {
        seams_.phases.SetGapNotes(notes);
        seams_.localizer.SetGapNotes(notes);
        seams_.dialogs.SetGapNotes(notes);
        seams_.plugins.SetGapNotes(notes);
        seams_.views.SetGapNotes(notes);
    }
    // This holds a reference, so the seams must outlive the attachment.
    const RunSeams& seams_;
};

RunResult ScriptInterpreter::Run() {
    // The attachment is declared first, so the notes are detached only after the exit procedure
    // and write-back.
    const GapNotesAttachment attachment(run_.seams, gaps_);
    RunResult early;
    // An early end skips the exit procedure below. An exception thrown by Prepare is not caught
    // here and leaves Run.
    if (!Prepare(early)) return early;

    // An error from initialization or the loop is shown, and the trace lines and exit procedure
    // still follow.
    try {
        InitializeRun();
        StatementLoop();
    } catch (const std::exception& error) {
        ShowRuntimeError(error.what());
    } catch (...) {
        ShowRuntimeError(run_text::kUnknownError);
    }

    run_.trace.Write(run_trace::kStatementsEnd);
    run_.trace.Write(run_trace::kExitScript);
    ExitProcedure();
    run_.trace.Write(run_trace::kExitScriptEnd);

    phases_.NoteRunPlatformMode(run_.platformMode);
    // When the run ends on an ejected medium, the write-back is skipped and the result's flag is
    // true.
    if (phases_.EndOnEjectedMedium()) return {globals_.exitCode, true};
    phases_.WriteBackAfterRun();
    return {globals_.exitCode, false};
}

// Preparation steps 1-7. False when the run ends before its first statement; `early` then says
// how.
bool ScriptInterpreter::Prepare(RunResult& early) {
    // A loaded script may hold fewer identifiers than commands; every statement needs one.
    if (script_.ids.Count() < script_.StatementCount()) {
        // This check runs before any tracing or validation, so a short identifier list ends the
        // run at once.
        throw ScriptError("List index out of bounds (" + std::to_string(script_.ids.Count()) + ")");
    }
    TraceLog& trace = run_.trace;
    // 1.-2.
    trace.Write(run_trace::kCompileScript);
    // A rejected script ends with its own exit code, and the flag is true.
    if (!phases_.Validate(script_)) {
        globals_.exitCode = kExitScriptRejected;
        early = {kExitScriptRejected, true};
        return false;
    }
    trace.Write(run_trace::kCompileScriptEnd);

    // 3.
    trace.Write(run_trace::kVariables);
    // The store is cleared first so that the overrides and silent mode apply to this run's fresh
    // store.
    Variables().Clear();
    Variables().SetCommandLineOverrides(globals_.commandLineAssignments);
    Variables().SetSilentMode(globals_.silentMode);
    phases_.ResetWorkingLists();
    for (const ExchangeVariable& variable : kExchangeVariables) {
        SetVariable(variable.name, variable.value, kInitializationReason);
    }
    // Both tick variables get the same value, read once.
    const std::string tick = std::to_string(run_.ports.clock.TickCount());
    for (std::string_view variable : kTickVariables) {
        SetVariable(variable, tick, kInitializationReason);
    }
    phases_.DefinePreInitializationVariables(script_);
    trace.Write(run_trace::kVariablesEnd);

    // 4.
    trace.Write(run_trace::kBootStrap);
    phases_.Bootstrap(script_);
    trace.Write(run_trace::kBootStrapEnd);

    // 5.
    PlanStatements();
    BuildLabelTable();

    // 6.-7.
    early = {globals_.exitCode, false};
    // early already carries the current exit code, so a missing database or an unacquired lock
    // ends the run with it.
    if (!DatabasePresent()) return false;
    return phases_.AcquireSingleInstanceLock(script_);
}

void ScriptInterpreter::PlanStatements() {
    const std::size_t count = script_.StatementCount();
    flow_.resize(count);
    handlers_.resize(count);
    plugins_.resize(count);
    // assign, not resize, so every statement starts unnoted.
    missingHandlerNoted_.assign(count, false);
    PluginSeam& plugins = run_.seams.plugins;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& command = script_.commands[i];
        flow_[i].kind = FlowKindOf(command);
        // Commented statements and ignore commands are inactive but keep their flow kind.
        flow_[i].active = !script_.IsCommented(i) && command != flow_command::kIgnore;
        handlers_[i] = commands_.Find(command);
        plugins_[i] = plugins.IsPlugin(script_, command);
    }
}

void ScriptInterpreter::BuildLabelTable() {
    // Disabled labels are entered too; the first of two equal names wins.
    for (std::size_t i = 0; i < flow_.size(); ++i) {
        if (flow_[i].kind != FlowKind::kLabel) continue;
        // Label names are upper-cased here and in GoTo, so label lookup ignores case.
        labels_.emplace(UpperCase(script_.GetStatementParameter(script_.ids[i], 1)), i);
    }
}

bool ScriptInterpreter::DatabasePresent() const {
    // With no database path, the run ends at preparation step 6.
    if (databasePath_.empty()) return false;
    FileSystem& files = run_.ports.files;
    // A patch file beside the database also counts: "setup.db" is checked as "setup" plus the
    // patch extension.
    return files.FileExists(databasePath_) ||
           files.FileExists(WithExtension(databasePath_, kPatchExtension));
}

// Preparation steps 8-12, inside the interpreter's error handling.
void ScriptInterpreter::InitializeRun() {
    run_.trace.Write(run_trace::kStatements);
    phases_.DefineInitializationVariables(script_, databasePath_);  // 8.
    phases_.RemoveResumeEntry(script_);                             // 9.
    phases_.QueueCommandHeaderProperties(script_);                  // 10.
    run_.seams.localizer.SelectLanguage(script_);                   // 11.
    // This records the language just selected, so RefreshLanguage does not load it again before
    // the first statement.
    loadedLanguage_ = GetVariable(name::kLanguage);
    // 12.
    const std::vector<std::string>& assignments = globals_.commandLineAssignments;
    // Assignments come in name and value pairs; an odd name at the end is ignored. Names are
    // upper-cased and applied after all other initialization.
    for (std::size_t i = 0; i + 1 < assignments.size(); i += 2) {
        SetVariable(UpperCase(assignments[i]), assignments[i + 1], kInjectOverrideReason);
    }
}

// Ends with the script, a statement that ends the run or the callback; errors propagate.
void ScriptInterpreter::StatementLoop() {
    const std::size_t count = flow_.size();
    while (counter_ < count) {
        // 1.
        if (counter_ % kMessageInterval == 0) run_.ports.messages.ProcessPending();
        // Steps 2 to 6 run on every pass, including passes that end on an inactive statement.
        RefreshEngineFlags();                      // 2.
        phases_.ApplyOverrideCache(script_);       // 3.
        RefreshDateAndTime();                      // 4.
        RefreshLanguage();                         // 5.
        phases_.RecomputeCacheVariables(script_);  // 6.
        // 7.
        if (skipToBranch_) {
            // The skip starts from the statement that set the flag; an "Else If" it stops on is
            // remembered so that Execute evaluates it instead of ending the block.
            const BranchSkipResult skip = SkipToBranch(flow_, counter_);
            counter_ = skip.counter;
            skipToBranch_ = false;
            if (skip.elseIfHandedOver) handedOverElseIf_ = counter_;
        }
        if (skipToEnd_) {
            counter_ = SkipToEnd(flow_, counter_);
            skipToEnd_ = false;
        }
        // 8.
        if (wizardMode_) {
            // Inside a wizard loop, navigation follows the direction the last dialog set, instead
            // of reading straight forward.
            const WizardStep step = NavigateWizard(flow_, counter_, direction_);
            counter_ = step.counter;
            if (step.leftLoop) wizardMode_ = false;
        } else {
            counter_ = ReadForward(flow_, counter_);
        }
        // 9.
        if (counter_ > count) return;
        // counter_ now names the statement about to run; the end test above allows counter_ ==
        // count for the last statement.
        const std::size_t index = counter_ - 1;
        // Inactive statements skip steps 10 to 14 entirely, including the callback.
        if (!flow_[index].active) continue;
        // 10.
        const std::optional<std::string> cancelled = Variables().Find(name::kIsCancelled);
        // ABORT mirrors the IsCancelled exchange variable and is FALSE when it is undefined. The
        // callback below then gets the 1-based counter, and a false return ends the loop.
        SetVariable(name::kAbort, BoolText(cancelled && IsTrueText(*cancelled)),
                    kCancelStateReason);
        // 11.
        RefreshProgress();
        // 12.
        if (callback_ && !callback_(counter_)) return;
        // 13.-14.
        Execute(index);
        // A handler can end the run by setting this flag; the loop returns without reading
        // further.
        if (run_.endRequested) return;
    }
}

// Variables that a setup may leave undefined keep the flag that start-up set.
void ScriptInterpreter::RefreshEngineFlags() {
    TVariableManager& store = Variables();
    // A changed log path also moves the trace log to it.
    if (std::optional<std::string> logged = store.Find(name::kLogged)) {
        if (*logged != globals_.logFilePath) {
            globals_.logFilePath = *logged;
            run_.trace.SetPath(globals_.logFilePath);
        }
    }
    if (std::optional<std::string> silent = store.Find(name::kSilent)) {
        const bool silentMode = IsTrueText(*silent);
        // The store is told of a silent-mode change as well as the globals.
        if (silentMode != globals_.silentMode) {
            globals_.silentMode = silentMode;
            store.SetSilentMode(silentMode);
        }
    }
    if (std::optional<std::string> title = store.Find(name::kTitle)) {
        if (*title != globals_.captionTitle) globals_.captionTitle = std::move(*title);
    }
    if (std::optional<std::string> noBranding = store.Find(name::kNoBranding)) {
        globals_.noBrandingFlag = IsTrueText(*noBranding);
    }
}

// Reading the local time is far dearer than the tick count on some systems, so the time is read
// again only once the tick count says that its second may have passed, and the texts are formatted
// again only when the second has changed. The texts lag a new second by at most one tick of the
// tick count.
void ScriptInterpreter::RefreshDateAndTime() {
    Clock& clock = run_.ports.clock;
    const std::uint32_t tick = clock.TickCount();
    // Example: a read at millisecond 250 sets untilNextSecond_ to 750, so the clock is not read
    // again for 750 ticks. Unsigned subtraction stays right across a tick wrap.
    if (!lastTime_ || tick - lastTimeTick_ >= untilNextSecond_) {
        const LocalTime now = clock.Now();
        lastTimeTick_ = tick;
        // The clamp keeps the wait between 1 and 1000 ms; millisecond 0 waits a full second.
        untilNextSecond_ = static_cast<std::uint32_t>(
            std::clamp(kMillisecondsPerSecond - now.millisecond, 1, kMillisecondsPerSecond));
        if (!lastTime_ || !now.SameSecond(*lastTime_)) {
            dateText_ = clock.ShortDate(now);
            timeText_ = clock.LongTime(now);
            lastTime_ = now;
        }
    }
    // DATE and TIME are written before every statement, from the cached texts.
    SetVariable(name::kDate, dateText_, kInitializationReason);
    SetVariable(name::kTime, timeText_, kInitializationReason);
}

// LANGUAGE is written back with the value just read: only a missing LANGUAGE is a change (it is
// created empty), so that is the only write made.
void ScriptInterpreter::RefreshLanguage() {
    std::optional<std::string> language = Variables().Find(name::kLanguage);
    if (!language) {
        SetVariable(name::kLanguage, "", kInitializationReason);
        language.emplace();
    }
    // The localizer reloads only when LANGUAGE differs from what was last loaded.
    if (*language != loadedLanguage_) {
        run_.seams.localizer.LoadLanguage(*language);
        loadedLanguage_ = *language;
    }
    // run_.language follows LANGUAGE before every statement.
    run_.language = std::move(*language);
}

void ScriptInterpreter::RefreshProgress() {
    // Without a dialog window, nothing is published and no pending messages are processed here.
    if (dialogs_.CurrentWindowHandle() == 0) return;
    std::string text = GetVariable(name::kProgressText);
    const int position = IntegerOrError(GetVariable(name::kProgress));
    // An unchanged text and position are not published again.
    if (text == lastProgressText_ && position == lastProgressValue_) return;
    lastProgressText_ = std::move(text);
    lastProgressValue_ = position;
    dialogs_.PublishProgress(lastProgressText_, kProgressMinimum, kProgressMaximum, position);
    // Hands out what is waiting without blocking for the next poll message.
    if (!globals_.silentMode) run_.ports.messages.ProcessPending();
}

void ScriptInterpreter::Execute(std::size_t index) {
    CommandContext statement(run_, index);
    // 13.
    if (plugins_[index]) {
        run_.seams.plugins.RunPlugin(statement);
        return;
    }
    // 14.
    switch (flow_[index].kind) {
        case FlowKind::kIf:
            // A false condition makes the next pass skip to the following branch.
            if (!EvaluateCondition(statement)) skipToBranch_ = true;
            return;
        case FlowKind::kElseIf:
            // An "Else If" is evaluated only when a branch skip stopped on it; reached by falling
            // out of a taken branch, it ends the block.
            if (handedOverElseIf_ == index) {
                handedOverElseIf_.reset();
                if (!EvaluateCondition(statement)) skipToBranch_ = true;
            } else {
                skipToEnd_ = true;
            }
            return;
        case FlowKind::kElse:
            // Reaching "Else" means an earlier branch ran, so the block is skipped to its end.
            skipToEnd_ = true;
            return;
        case FlowKind::kEnd:
        case FlowKind::kLabel:
            return;
        case FlowKind::kWizardLoop:
            // Entering a wizard loop always starts forward.
            wizardMode_ = true;
            direction_ = WizardDirection::kForward;
            return;
        case FlowKind::kGoToLabel:
            GoTo(statement);
            return;
        case FlowKind::kDisplayDialog:
        case FlowKind::kOther:
            break;
    }
    // "Display Dialog" and all other commands run through the handler table.
    const CommandHandler* handler = handlers_[index];
    if (!handler) {
        NoteMissingHandler(index);
        return;
    }
    // The outcome is cleared before each handler, so a dialog statement that sets none leaves the
    // direction unchanged.
    run_.dialogOutcome = DialogOutcome::kNone;
    run_.inWizardLoop = wizardMode_;
    (*handler)(statement);
    // Only dialog statements inside a wizard loop change the navigation direction.
    if (wizardMode_ && flow_[index].kind == FlowKind::kDisplayDialog) {
        direction_ = DirectionOf(run_.dialogOutcome, direction_);
    }
}

// Once per statement, while a trace log is asked for: a loop over the statement shows it once.
void ScriptInterpreter::NoteMissingHandler(std::size_t index) {
    if (missingHandlerNoted_[index] || run_.trace.Path().empty()) return;
    missingHandlerNoted_[index] = true;
    run_.trace.Write(MissingHandlerLine(script_, index));
}

void ScriptInterpreter::GoTo(const CommandContext& statement) {
    const std::string label = statement.Raw(1);
    const auto target = labels_.find(UpperCase(label));
    // An undefined label throws a script error, which Run shows as a runtime error.
    if (target == labels_.end()) throw ScriptError(run_text::kLabelUndefined + label);
    // The counter stands on the label, so that the "Label" statement itself is read next.
    counter_ = target->second;
    // Pending skips and wizard mode are cleared, so steps 7 and 8 of the next pass do not move the
    // counter away from the jump target.
    skipToBranch_ = false;
    skipToEnd_ = false;
    handedOverElseIf_.reset();
    wizardMode_ = false;
}

void ScriptInterpreter::ShowRuntimeError(const std::string& message) {
    // The taskbar attention is set even in silent mode; only the box is suppressed.
    dialogs_.SetTaskbarAttention(true);
    if (globals_.silentMode) return;
    // Before any statement has been read, the error shows an empty source.
    const SourceReference source =
        counter_ > 0 ? script_.SourceOf(counter_ - 1) : SourceReference{};
    run_.ports.boxes.Show(RuntimeErrorText(source, message),
                          StandardCaption(globals_.captionTitle, globals_.noBrandingFlag),
                          kBoxOk | kBoxIconError, 0);
}

void ScriptInterpreter::ExitProcedure() {
    // The exit procedure runs after errors too, releasing the lock, the text file, dialogs and the
    // tray icon.
    phases_.ReleaseSingleInstanceLock(script_);
    run_.textFile.Close();
    dialogs_.ReleaseDialogs();
    dialogs_.HideTrayIcon();
}

}  // namespace

RunResult RunScript(const ScriptModel& script, const std::string& databasePath,
                    const RunEnvironment& environment, const StatementCallback& callback) {
    ScriptInterpreter interpreter(script, databasePath, environment, callback);
    return interpreter.Run();
}

std::string MissingHandlerLine(const ScriptModel& script, std::size_t index) {
    std::string line = gap_trace::kNoHandler;
    line += script.commands[index];
    const SourceReference source = script.SourceOf(index);
    // The source file and line are used when known; otherwise the statement's 1-based number is
    // used.
    if (source.fileName.empty()) {
        line += run_text::kMissingHandlerStatement;
        line += std::to_string(index + 1);
    } else {
        line += run_text::kMissingHandlerSource;
        line += source.fileName;
        line += run_text::kMissingHandlerLine;
        line += std::to_string(source.lineNumber);
    }
    line += ')';
    return line;
}

std::string RuntimeErrorText(const SourceReference& source, const std::string& message) {
    // The heading is message 20 of the engine table, followed by the source and the message,
    // separated by carriage returns.
    std::string text = Messages().Get(EngineMessages::kRuntimeErrorInScript);
    text += "\r\r";
    text += run_text::kSourceFile;
    text += source.fileName;
    text += "\r";
    text += run_text::kLineNumber;
    text += std::to_string(source.lineNumber);
    text += "\r\r";
    text += message;
    return text;
}

}  // namespace kel
