// The compile check (see validation.h): four passes over the statements, the per-command rules
// looked up by exact command name in one table, labels and declared names kept in hash sets so
// that the pass stays linear in the number of statements.
#include "engine/script/validation.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/ansi_text.h"
#include "engine/base/text_rules.h"
#include "engine/vars/expression_evaluator.h"

namespace kel {
namespace {

// Origin labels of the predefined names; PROGRESSMODE is the only name declared under the
// initialization origin.
constexpr const char* kCompilation = "Compilation";
constexpr const char* kInitialization = "Initialization";

// ValidationPredefinedNames hands out this array in this order, so reordering changes what callers
// see; the lookup set built from it ignores both order and case.
constexpr PredefinedDeclaration kPredefined[] = {
    {"QORV_COMPRESSCACHE", kCompilation},
    {"QORV_DISABLEROLLBACK", kCompilation},
    {"QORV_DISABLEVISTARESTARTMANAGER", kCompilation},
    {"IISHOST", kCompilation},
    {"OVERRIDECACHE", kCompilation},
    {"QORVLOGO", kCompilation},
    {"TIME", kCompilation},
    {"DATE", kCompilation},
    {"NEWINSTANCE", kCompilation},
    {"SELECTED", kCompilation},
    {"WINDOWHANDLE", kCompilation},
    {"EXEDIR", kCompilation},
    {"EXEFILE", kCompilation},
    {"UNINSTALLLINK", kCompilation},
    {"ENGINECACHE", kCompilation},
    {"COPYWEBLOCK", kCompilation},
    {"ABORT", kCompilation},
    {"SILENT", kCompilation},
    {"LOGGED", kCompilation},
    {"CMDLINE", kCompilation},
    {"REBOOTNOW", kCompilation},
    {"SFXPATH", kCompilation},
    {"SFXFILE", kCompilation},
    {"LASTERROR", kCompilation},
    {"PROGRESSMODE", kInitialization},
    {"PROGRESSTEXT", kCompilation},
    {"PROGRESS", kCompilation},
    {"LICENSE", kCompilation},
    {"USERNAME", kCompilation},
    {"USERCOMPANY", kCompilation},
    {"REBOOTCOMPUTER", kCompilation},
    {"RUNAPP", kCompilation},
    {"WIZARD", kCompilation},
    {"VERSION", kCompilation},
    {"TARGETDIR", kCompilation},
    {"STARTMENU", kCompilation},
    {"ADVERTISE", kCompilation},
    {"ALLUSERS", kCompilation},
    {"COMPLETE", kCompilation},
    {"MINIMUM", kCompilation},
    {"PERSONALIZED", kCompilation},
    {"MODIFY", kCompilation},
    {"REPAIR", kCompilation},
    {"REMOVE", kCompilation},
    {"DATADIR", kCompilation},
    {"PRODUCTCODE", kCompilation},
    {"REVISIONCODE", kCompilation},
    {"ROOTDIR", kCompilation},
    {"MAINTENANCE", kCompilation},
    {"NEWLINE", kCompilation},
    {"NEEDSUPGRADE", kCompilation},
    {"TITLE", kCompilation},
    {"COMPANY", kCompilation},
    {"TEMPDIR", kCompilation},
    {"SUPPORTDIR", kCompilation},
    {"MSIFILE", kCompilation},
    {"LANGUAGE", kCompilation},
    {"ABORTONERROR", kCompilation},
    {"ABORTEDONERROR", kCompilation},
    {"SAVEDATA", kCompilation},
};

// The checks that can fail, one per command family of the rule table.
enum class Check {
    // Commands without a failing check keep kNone, which CheckStatement passes straight through.
    kNone,
    kWebMediaBlock,
    kVariableRequiredP2,  // "Is MSI Setup Installed"
    kDeleteMode,
    kTargetFolder,
    kVariableMustExist,  // "Convert Path" and its siblings
    kExpression,
    kGoToLabel,
    kVariableRequiredP4,  // "Find All Files"
    kVariableRequiredP1,  // "Check Disk Space"
    kCondition,           // "If", "Else If"
    kDialog,
    kSetVariable,
};

struct CommandRule {
    Check check = Check::kNone;
    // Parameters whose text becomes a declared name once the statement passes its check; for
    // example, "Parse String" declares parameters 3 and 4.
    std::array<std::uint8_t, 2> declared{};  // parameter positions to declare; 0 = none
    // Set for the sixteen commands listed in Rules; the mark is written only while no error has
    // been reported.
    bool definition = false;                 // marked "FALSE" in the executed-statement list
};

using RuleTable = std::unordered_map<std::string_view, CommandRule>;

// Built once, on first use. The keys are views of string literals, which live for the whole
// process, and lookups compare command names exactly, case included. A single entry may carry a
// declaration, a check and the definition mark at once.
const RuleTable& Rules() {
    static const RuleTable table = [] {
        RuleTable rules;
        auto declare = [&rules](std::initializer_list<std::string_view> commands,
                                std::uint8_t first, std::uint8_t second = 0) {
            // operator[] creates a default rule (kNone, not a definition) for a new command, so
            // the check and definition assignments below only fill in fields of the same entry.
            for (std::string_view command : commands) rules[command].declared = {first, second};
        };
        declare({"Get Folder Location", "Get INI File Settings", "Check File Version",
                 "Get System Settings", "Get OS or SP Level", "Read Registry", "Check Registry",
                 "Does File/Folder Exist", "Localization Variable", "Get Temporary File",
                 "Get IIS Property", "Get IIS Site List", "Apply Patch", "IIS Anonymous User"},
                1);
        declare(
            {"Run Light Mode Setup", "Get File Version", "Get Environment", "Get IIS Site Index",
             "Check Process", "Apply Changes", "Get Component State", "Get Component Space"},
            2);
        declare({"Extract 7Zip Archive", "Check Service", "Register Library"}, 3);
        declare({"Mathematics", "Run Program"}, 4);
        declare({"MessageBox"}, 5);
        declare({"Run Program As"}, 8);
        declare({"Read from Text File"}, 2, 3);
        declare({"Parse String"}, 3, 4);

        // Each check is set on an entry that may already hold declarations; assigning a second
        // check to the same command would replace the first one.
        rules["Web Media Block"].check = Check::kWebMediaBlock;
        rules["Is MSI Setup Installed"].check = Check::kVariableRequiredP2;
        rules["Delete Files"].check = Check::kDeleteMode;
        rules["Install Files"].check = Check::kTargetFolder;
        for (std::string_view command :
             {"Convert Path", "Convert Case", "Extract Path", "Replace String"}) {
            rules[command].check = Check::kVariableMustExist;
        }
        rules["Evaluate Expression"].check = Check::kExpression;
        rules["GoTo Label"].check = Check::kGoToLabel;
        rules["Find All Files"].check = Check::kVariableRequiredP4;
        rules["Check Disk Space"].check = Check::kVariableRequiredP1;
        rules["If"].check = Check::kCondition;
        rules["Else If"].check = Check::kCondition;
        rules["Display Dialog"].check = Check::kDialog;
        rules["Set Variable"].check = Check::kSetVariable;

        for (std::string_view command :
             {"Delete Files", "Copy/Move Local Files", "Create Folder", "Create Shortcut",
              "Advertised Shortcut", "Edit INI File", "Install Files", "Install Assembly",
              "Set Environment", "Install Service", "Install ODBC Driver", "Create ODBC DSN",
              "Control Service", "Write Registry", "Create File Type", "Advertised File Type"}) {
            rules[command].definition = true;
        }
        return rules;
    }();
    return table;
}

using NameSet = std::unordered_set<std::string, CaseInsensitiveHash, CaseInsensitiveEqual>;

// The predefined names are the same for every script: one set for the process, consulted beside
// the names a script declares.
const NameSet& PredefinedNames() {
    // Built once per process; the case-insensitive hash and equality let "tempdir" find TEMPDIR.
    static const NameSet names = [] {
        NameSet set;
        for (const PredefinedDeclaration& name : kPredefined) set.insert(name.name);
        return set;
    }();
    return names;
}

// The name part of a "Set Variable" p1 and, when the marker is present, its flag.
struct SetVariableName {
    std::string_view name;
    std::optional<std::string_view> flag;
};

// Example: "COUNT$QORV$QORVTRUE" splits into the name "COUNT" and the flag "TRUE". The first
// marker is used, and without a marker the whole text is the name.
SetVariableName SplitRememberMarker(std::string_view p1) {
    const std::size_t at = p1.find(kRememberMarker);
    if (at == std::string_view::npos) return {p1, std::nullopt};
    return {p1.substr(0, at), p1.substr(at + kRememberMarker.size())};
}

// Where a statement's parameters are: the list and position of its identifier line.
struct Block {
    // Null when no parameter list holds the statement's identifier; every parameter then reads as
    // empty.
    const StringList* list;
    // Index of the identifier line; parameter k sits k lines after it.
    std::size_t at;
    std::size_t statement;
};

class Validator {
  public:
    Validator(const ScriptModel& script, ValidationMode mode) : script_(script), mode_(mode) {}

    // Passes 1 and 2 can end the run early in first-error mode, which leaves the
    // executed-statement list empty. Pass 3 reports nothing, and pass 4 needs the labels from pass
    // 2 and the remembered names from pass 3 already in place.
    ValidationResult Run() {
        CheckBlocks();
        if (Stopped()) return std::move(result_);
        CollectLabels();
        if (Stopped()) return std::move(result_);
        DeclareRememberedVariables();
        CheckStatements();
        return std::move(result_);
    }

  private:
    // Pass 1: "If" and "Wizard Loop" open a block, "End" closes one; a label must stand outside
    // every block.
    void CheckBlocks() {
        std::size_t openers = 0;
        std::size_t closers = 0;
        // Signed, because an End before any opener drives it below zero; a label at depth -1 is
        // then reported as nested too.
        std::int64_t depth = 0;
        const std::size_t count = script_.StatementCount();
        // Only the totals are compared at the end, so End followed by If (depth -1, then 0) passes
        // the balance check.
        for (std::size_t i = 0; i < count; ++i) {
            // Commented statements are skipped here, unlike in passes 2 and 3.
            if (script_.IsCommented(i)) continue;
            const std::string& command = script_.commands[i];
            if (command == "If" || command == "Wizard Loop") {
                ++openers;
                ++depth;
            } else if (command == "End") {
                ++closers;
                --depth;
            } else if (command == "Label" && depth != 0) {
                Fail(i, validation_text::kLabelNested);
                if (Stopped()) return;
            }
        }
        if (openers != closers) {
            // No statement owns the balance error, so Fail records kEndBalance as the result
            // index.
            Fail(std::nullopt, openers > closers ? validation_text::kInsufficientEnd
                                                 : validation_text::kTooManyEnd);
        }
    }

    // Pass 2: every label name, commented labels included, may be defined once.
    void CollectLabels() {
        const std::size_t count = script_.StatementCount();
        for (std::size_t i = 0; i < count; ++i) {
            // Commented labels are not skipped, so a commented label still collides with a live
            // label of the same name.
            if (script_.commands[i] != "Label") continue;
            const std::string_view name = Parameter(Locate(i), 1);
            // Names are stored upper-cased, so "Start" and "START" count as the same label, and
            // GoTo Label matches either spelling.
            if (!labels_.insert(UpperCase(name)).second) {
                Fail(i, validation_text::kLabelRedefined + std::string(name));
                if (Stopped()) return;
            }
        }
    }

    // Pass 3: a remembered variable ("Set Variable" with the flag "TRUE") counts as defined from
    // the first statement on, wherever it is assigned; commented statements included.
    void DeclareRememberedVariables() {
        const std::size_t count = script_.StatementCount();
        for (std::size_t i = 0; i < count; ++i) {
            if (script_.commands[i] != "Set Variable") continue;
            const SetVariableName split = SplitRememberMarker(Parameter(Locate(i), 1));
            // The flag must be exactly "TRUE". Declaring here, before pass 4, lets a statement
            // earlier in the script read a variable that is assigned later.
            if (split.flag && *split.flag == "TRUE") Declare(split.name);
        }
    }

    // Pass 4: the per-command rules, in script order.
    void CheckStatements() {
        const RuleTable& rules = Rules();
        const std::size_t count = script_.StatementCount();
        // Once an error has been reported the list no longer grows, so after a failure in an
        // earlier pass it stays empty.
        if (!failed_) result_.executedStatements.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Each statement gets one "SKIP" entry, commented statements and unknown commands
            // included; while no error has been reported, back() below is the current statement's
            // entry.
            if (!failed_) result_.executedStatements.emplace_back(kStatementSkipped);
            if (script_.IsCommented(i)) continue;
            const auto found = rules.find(script_.commands[i]);
            // Commands absent from the rule table are not checked and declare nothing.
            if (found == rules.end()) continue;
            const CommandRule& rule = found->second;
            const bool readsParameters = rule.check != Check::kNone || rule.declared[0] != 0;
            // Statements that read no parameters are not located, so a missing identifier cannot
            // throw for them; their block keeps only the statement index.
            const Block block = readsParameters ? Locate(i) : Block{nullptr, 0, i};
            // A failed statement declares nothing and keeps its "SKIP"; in first-error mode the
            // list ends with that entry.
            if (!CheckStatement(block, rule.check)) {
                if (Stopped()) return;
                continue;
            }
            for (std::uint8_t k : rule.declared) {
                // Names are declared only after the check passes, so they are visible to the
                // statements that follow, not to the check of their own statement.
                if (k != 0) Declare(Parameter(block, k));
            }
            // The guard is needed because after an error the current statement has no entry of its
            // own, and back() would point at an earlier one.
            if (rule.definition && !failed_) {
                result_.executedStatements.back() = kStatementNotExecuted;
            }
        }
    }

    // The rule of group A (declarations included); false after reporting an error.
    bool CheckStatement(const Block& block, Check check) {
        using namespace validation_text;
        const std::size_t i = block.statement;
        // Parameter reads may throw ValidationReadError, which leaves the whole validation.
        auto p = [this, &block](std::size_t k) { return Parameter(block, k); };
        auto notDefined = [](std::string_view text) {
            return kVariableNotDefined + std::string(text);
        };
        switch (check) {
            case Check::kNone:
                return true;
            case Check::kWebMediaBlock: {
                const std::string_view name = p(1);
                const char* error = IsLegalFileName(name) ? nullptr : kWebMediaName;
                // The URL error replaces the name error when both apply; an empty name is legal
                // and needs no URL.
                if (!name.empty() && p(2).empty()) error = kWebMediaUrl;
                return error == nullptr || Fail(i, error);
            }
            case Check::kVariableRequiredP1:
                return RequireAndDeclare(block, 1);
            case Check::kVariableRequiredP2:
                return RequireAndDeclare(block, 2);
            case Check::kVariableRequiredP4:
                return RequireAndDeclare(block, 4);
            case Check::kDeleteMode:
                // Either delete mode, parameter 3 or parameter 4, being true is enough.
                return IsTrueText(p(3)) || IsTrueText(p(4)) || Fail(i, kDeleteMode);
            case Check::kTargetFolder:
                return !p(3).empty() || Fail(i, kTargetFolder);
            case Check::kVariableMustExist: {
                const std::string_view name = p(1);
                return Exists(name) || Fail(i, notDefined(name));
            }
            case Check::kExpression:
                // The result variable is declared before the syntax check, so it stays declared
                // even when the expression is rejected.
                Declare(p(2));
                return CheckExpressionSyntax(p(1)) || Fail(i, kExpressionSyntax);
            case Check::kGoToLabel: {
                const std::string_view label = p(1);
                return labels_.find(UpperCase(label)) != labels_.end() ||
                       Fail(i, kLabelUndefined + std::string(label));
            }
            case Check::kCondition: {
                const std::string_view variable = p(1);
                if (variable.empty()) return Fail(i, kVariableRequired);
                const std::string_view value = p(3);
                // A value written as $NAME$ must name a defined variable; any other value is taken
                // literally and not checked. Example: "$X$" with X undeclared fails, and the
                // message carries the whole text "$X$".
                const auto valueName = DollarReferenceName(value);
                if (valueName && !Exists(*valueName)) return Fail(i, notDefined(value));
                // The variable itself may be written plainly or as $NAME$.
                return NamesDefinedVariable(variable) || Fail(i, notDefined(variable));
            }
            case Check::kDialog: {
                if (p(1).empty()) return Fail(i, kDialogName);
                // Parameter 2 is declared even when the optional variable in parameter 4 turns out
                // to be undefined.
                Declare(p(2));
                const std::string_view variable = p(4);
                return variable.empty() || NamesDefinedVariable(variable) ||
                       Fail(i, notDefined(variable));
            }
            case Check::kSetVariable:
                // Only the part before the remember marker becomes the name; this check never
                // fails.
                Declare(SplitRememberMarker(p(1)).name);
                return true;
        }
        // Reached only for a value outside the enumerators.
        return true;
    }

    bool RequireAndDeclare(const Block& block, std::size_t k) {
        const std::string_view name = Parameter(block, k);
        // An empty name fails the statement; otherwise the name is declared at once.
        if (name.empty()) return Fail(block.statement, validation_text::kVariableRequired);
        Declare(name);
        return true;
    }

    // Given plainly or as "$NAME$".
    bool NamesDefinedVariable(std::string_view text) const {
        // Example: "$TEMPDIR$" fails the plain lookup and then succeeds through the name TEMPDIR.
        if (Exists(text)) return true;
        const auto name = DollarReferenceName(text);
        return name && Exists(*name);
    }

    bool Exists(std::string_view name) const {
        // The predefined set is searched first; both sets compare without regard to case.
        return predefined_.find(name) != predefined_.end() || names_.find(name) != names_.end();
    }

    void Declare(std::string_view name) {
        // Empty names are never stored, so an empty parameter declares nothing.
        if (!name.empty()) names_.insert(UpperCase(name));
    }

    // The parameter block of statement i, found once for all its parameters by the rule of
    // GetStatementParameter: the first list holding the identifier, its last occurrence there.
    Block Locate(std::size_t i) const {
        // An index past the identifier list throws rather than reading out of range.
        if (i >= script_.ids.Count()) {
            throw ValidationReadError("List index out of bounds (" + std::to_string(i) + ")", i);
        }
        const std::string& id = script_.ids[i];
        // The lists are searched in order, and the first list that holds the identifier wins even
        // if a later one holds it too; within that list the last occurrence is used.
        for (const StringList& list : script_.parameterBlockLists) {
            const std::size_t at = list.LastIndexOf(id);
            if (at != StringList::npos) return {&list, at, i};
        }
        return {nullptr, 0, i};
    }

    // Parameter k of the located block; the lines stay in place while the pass runs.
    std::string_view Parameter(const Block& block, std::size_t k) const {
        if (block.list == nullptr) return {};
        // The view points into the list's own line, which stays valid because the pass does not
        // change the model.
        if (block.at + k < block.list->Count()) return (*block.list)[block.at + k];
        // Past the end of the list: the model raises its own error for this read.
        try {
            (void)script_.GetStatementParameter(script_.ids[block.statement], k);
        } catch (const ScriptError& e) {
            // The model's message is kept, and the statement index is added so that a caller knows
            // which statement was being read.
            throw ValidationReadError(e.what(), block.statement);
        }
        // Reached only if the model's own read did not throw.
        throw ValidationReadError("List index out of bounds", block.statement);
    }

    // Records an error; always false, so that a check reads `ok || Fail(...)`.
    bool Fail(std::optional<std::size_t> statement, std::string text) {
        if (!failed_) {
            failed_ = true;
            // Only the first error sets the result index and the message; later errors in
            // all-errors mode only add to messages.
            result_.resultIndex =
                statement ? static_cast<std::int64_t>(*statement) : ValidationResult::kEndBalance;
            // Copied before the move below takes text away.
            result_.message = text;
        }
        result_.messages.push_back({statement, std::move(text)});
        return false;
    }

    // In all-errors mode this stays false, so every pass runs to its end.
    bool Stopped() const { return failed_ && mode_ == ValidationMode::kFirstError; }

    const ScriptModel& script_;
    const ValidationMode mode_;
    ValidationResult result_;
    bool failed_ = false;
    // A reference to the process-wide set, shared by every Validator.
    const NameSet& predefined_ = PredefinedNames();
    // Stored upper-cased by Declare; only this call sees them, so nothing enters the variable
    // store.
    NameSet names_;  // declared by the script's statements
    NameSet labels_;
};

}  // namespace

ValidationResult ValidateScript(const ScriptModel& script, ValidationMode mode) {
    // A new Validator for each call keeps one script's declared names and labels out of the next
    // script's check.
    return Validator(script, mode).Run();
}

// The span views the static array, so it stays valid for the whole process.
std::span<const PredefinedDeclaration> ValidationPredefinedNames() { return kPredefined; }

bool IsLegalFileName(std::string_view text) {
    // A forward slash is not a folder separator here, so "a/b" is illegal, while "C:\dir\name" is
    // judged only by "name".
    const std::size_t folder = text.find_last_of("\\:");
    if (folder != std::string_view::npos) text.remove_prefix(folder + 1);
    // Example: "C:\dir\a?b" keeps "a?b", which holds '?', so the result is false; "C:" keeps the
    // empty text, which is legal.
    return text.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

std::optional<std::string_view> DollarReferenceName(std::string_view text) {
    // A lone "$" is too short, while "$$" yields the empty name.
    if (text.size() < 2 || text.front() != '$' || text.back() != '$') return std::nullopt;
    const std::string_view name = text.substr(1, text.size() - 2);
    // Example: "$A$B$" holds an inner dollar and yields none.
    if (name.find('$') != std::string_view::npos) return std::nullopt;
    return name;
}

}  // namespace kel
