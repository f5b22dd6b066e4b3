// The installation definitions run by the interpreter: the start-up pass of enable properties,
// what each definition command records (queue, recorded list, executed marks, side lists), path
// normalisation, localization, a missing header, and the on-demand media step with its failures.
#include "engine/installer/definition_commands.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/installer/definition_phases.h"
#include "engine/script/cancel_outcome.h"
#include "script/interpreter_fixture.h"

namespace kel {
// These printers let gtest show queue entries and shortcut texts readably when an EXPECT_EQ fails.
void PrintTo(const QueuedProperty& p, std::ostream* out) { *out << p.name << "=" << p.value; }
void PrintTo(const ShortcutText& t, std::ostream* out) {
    *out << t.directoryKey << "|" << t.fileName << "|" << t.description;
}
}  // namespace kel

namespace kel::testing {
namespace {

namespace cmd = definition_command;

// Runs the phases of the fixture's recorder and of the definitions together.
class JoinedPhases : public RecordingPhases {
  public:
    // Only the two phase hooks that the definitions need are forwarded; every other phase keeps
    // the recorder behaviour from RecordingPhases.
    explicit JoinedPhases(RunPhases& definitions) : definitions_(definitions) {}
    // Forwarding this clears the definition lists at the start of each run, so a second
    // RunDefinitions does not carry over the earlier entries.
    void ResetWorkingLists() override { definitions_.ResetWorkingLists(); }
    // This is the start-up pass: for every statement with a header it queues an "A<header>" =
    // FALSE entry before any statement runs.
    void QueueCommandHeaderProperties(const ScriptModel& script) override {
        definitions_.QueueCommandHeaderProperties(script);
    }

  private:
    RunPhases& definitions_;
};

// Each text comes back as "<text#slot>", so a test can see which text index a value was localized
// with. The middle argument is ignored.
class TranslatingLocalizer : public Localizer {
  public:
    std::string Localize(std::string_view text, std::string_view, int slot) override {
        return "<" + std::string(text) + "#" + std::to_string(slot) + ">";
    }
};

class ScriptedMedia : public OnDemandMedia {
  public:
    std::vector<std::string> fetched;
    std::string failure;
    // The block is recorded before the possible throw, so a failing fetch still shows up in
    // fetched. A non-empty failure makes every fetch throw with that message.
    void Fetch(const std::string& block, const WebMediaBlock&) override {
        fetched.push_back(block);
        if (!failure.empty()) throw std::runtime_error(failure);
    }
};

// Statement i has the header "0000000i" unless it is listed in `headerless`.
ScriptModel WithHeaders(const std::vector<Statement>& statements,
                        std::vector<std::size_t> headerless = {}) {
    // For statement 2 the header is "00000002" (8 - 1 = 7 zeros). Each header is followed by its
    // bare index, so the table gets two entries per headed statement.
    ScriptModel script = BuildScript(statements);
    for (std::size_t i = 0; i < statements.size(); ++i) {
        // A headerless index adds nothing at all to the header table.
        if (std::find(headerless.begin(), headerless.end(), i) != headerless.end()) continue;
        std::string header = std::to_string(i);
        script.commandHeaderTable.Add(std::string(8 - header.size(), '0') + header);
        script.commandHeaderTable.Add(std::to_string(i));
    }
    return script;
}

class DefinitionCommands : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The commands write into the fixture's lists and fetch through media, which is where the
        // tests read their results.
        RegisterDefinitionCommands(commands, lists, &media);
    }
    RunResult RunDefinitions(ScriptModel script) {
        // Every statement's executed mark starts as "FALSE" and is handed to the lists before the
        // run, so a statement that executes can turn its own mark to "TRUE".
        executed.assign(script.StatementCount(), "FALSE");
        lists.SetExecutedStatements(&executed);
        // A fresh wrapper is made for each run around the fixture's definitionPhases, which
        // outlives it.
        JoinedPhases joined(definitionPhases);
        RunEnvironment environment{globals, trace, {files, clock, pump, boxes}};
        environment.commands = &commands;
        environment.phases = &joined;
        environment.dialogs = &dialogs;
        // This stays null unless a test sets it before running, as the localization test does.
        environment.localizer = localizer;
        environment.views = views;
        return RunScript(script, databasePath, environment);
    }
    std::vector<QueuedProperty> QueueFrom(std::size_t first) const {
        const auto& queue = lists.Queue();
        return {queue.begin() + static_cast<std::ptrdiff_t>(first), queue.end()};
    }

    InstallerLists lists;
    DefinitionRunPhases definitionPhases{lists};
    ScriptedMedia media;
    Localizer* localizer = nullptr;
    std::vector<std::string> executed;
};

// Trace: the start-up pass queues FALSE for headers 2 and 4. Only statement 4 runs, so it adds
// TRUE and then its one parameter.
TEST_F(DefinitionCommands, EveryHeaderStartsFalseAndOnlyExecutedStatementsTurnTrue) {
    // Statement 2 is skipped by the If, statement 4 has no header and is not a definition.
    RunDefinitions(WithHeaders({Assign("GO", "no"),
                                If("GO", "0", "yes"),
                                {cmd::kCreateFolder, {"C:\\skipped"}},
                                End(),
                                {cmd::kCreateFolder, {"C:\\\\done\\\\now"}}},
                               {0, 1, 3}));
    // The pairs of backslashes in the folder text collapse to single ones in the recorded value.
    const std::vector<QueuedProperty> expected{{"A00000002", "FALSE"},
                                               {"A00000004", "FALSE"},
                                               {"A00000004", "TRUE"},
                                               {"P00000004_1", "C:\\done\\now"}};
    EXPECT_EQ(lists.Queue(), expected);
    // The recorded list holds the same entries flattened into name, value, name, value.
    EXPECT_EQ(lists.RecordedProperties(),
              (std::vector<std::string>{"A00000002", "FALSE", "A00000004", "FALSE", "A00000004",
                                        "TRUE", "P00000004_1", "C:\\done\\now"}));
    EXPECT_EQ(executed[2], "FALSE");
    EXPECT_EQ(executed[4], "TRUE");
    // A00000004's later TRUE replaces its FALSE, and entries are ordered by where each name's last
    // entry sits.
    const std::vector<QueuedProperty> written = LastEntryPerName(lists.Queue());
    EXPECT_EQ(written, (std::vector<QueuedProperty>{{"A00000002", "FALSE"},
                                                    {"A00000004", "TRUE"},
                                                    {"P00000004_1", "C:\\done\\now"}}));
}

struct ParameterCase {
    const char* label;
    Statement statement;
    // A parameter counts as number n + 1 by its place in values, even when it is skipped.
    std::vector<std::string> values;  // P_1, P_2, ... in recording order; kNone: not recorded
};
// A kNone slot is numbered but never queued, so later values keep their P_n index.
const std::string kNone = "<none>";

class DefinitionParameters : public DefinitionCommands,
                             public ::testing::WithParamInterface<ParameterCase> {};

// Every case is a single headed statement, so the queue always opens with A00000000 FALSE from
// start-up and then TRUE from execution.
TEST_P(DefinitionParameters, RecordsEnableThenParametersInOrder) {
    const ParameterCase& c = GetParam();
    // DIR ends in a backslash, so "$DIR$\App" first joins as "...Files\\App". The InstallFiles
    // case shows this being normalised to a single backslash.
    Inject("DIR", "C:\\Program Files\\");
    RunDefinitions(WithHeaders({c.statement}));
    std::vector<QueuedProperty> expected{{"A00000000", "FALSE"}, {"A00000000", "TRUE"}};
    for (std::size_t n = 0; n < c.values.size(); ++n) {
        if (c.values[n] == kNone) continue;
        expected.push_back({"P00000000_" + std::to_string(n + 1), c.values[n]});
    }
    EXPECT_EQ(lists.Queue(), expected);
    EXPECT_EQ(executed[0], "TRUE");
    // No message box appears, so none of these statements reported an error.
    EXPECT_TRUE(boxes.shown.empty());
}

// The tenth value holds "~" characters, which InstallService records as $NULL$ markers.
const std::vector<std::string> kFifteen{"f1", "f2",   "f3",  "f4",  "f5",  "f6",  "f7", "f8",
                                        "f9", "a~b~", "f11", "f12", "f13", "f14", "f15"};

// InstallService records fields 2, 4, 5, 9, 10, 13, 14 and 15, then 6 last. WriteRegistry records
// only values that contain a variable. InstallAssembly keeps the leading double backslash but
// collapses the inner one. CopyMoveLocalFiles skips its middle field, and CreateOdbcDsn records
// nothing past the enable pair.
INSTANTIATE_TEST_SUITE_P(
    Table, DefinitionParameters,
    ::testing::Values(
        ParameterCase{"InstallFiles",
                      {cmd::kInstallFiles, {"x", "y", "$DIR$\\App"}},
                      {"C:\\Program Files\\App"}},
        ParameterCase{"InstallAssembly",
                      {cmd::kInstallAssembly, {"x", "y", "\\\\server\\\\share"}},
                      {"\\\\server\\share"}},
        ParameterCase{
            "InstallOdbcDriver", {cmd::kInstallOdbcDriver, {"1", "2", "3", "drv"}}, {"drv"}},
        ParameterCase{"CreateOdbcDsn", {cmd::kCreateOdbcDsn, {"dsn"}}, {}},
        ParameterCase{"InstallServiceNullMarkers",
                      {cmd::kInstallService, kFifteen},
                      {"f2", "f4", "f5", "f9", "a$NULL$b$NULL$", "f13", "f14", "f15", "f6"}},
        ParameterCase{"ControlService", {cmd::kControlService, {"svc", "stop"}}, {"svc", "stop"}},
        ParameterCase{"WriteRegistryWithVariables",
                      {cmd::kWriteRegistry, {"HKLM", "Key", "$DIR$", "fixed", "v$DIR$"}},
                      {"C:\\Program Files\\", kNone, "vC:\\Program Files\\"}},
        ParameterCase{
            "WriteRegistryFixed", {cmd::kWriteRegistry, {"HKLM", "Key", "a", "b", "c"}}, {}},
        ParameterCase{"CreateFileType",
                      {cmd::kCreateFileType, {"Kel.Doc", "kdoc", "Kel document", "4", "5"}},
                      {"Kel.Doc", "kdoc", "Kel document", "4", "5"}},
        ParameterCase{
            "CopyMoveLocalFiles", {cmd::kCopyMoveLocalFiles, {"from", "2", "to"}}, {"from", "to"}},
        ParameterCase{"DeleteFiles", {cmd::kDeleteFiles, {"C:\\old\\*.tmp"}}, {"C:\\old\\*.tmp"}},
        ParameterCase{"EditIniFile",
                      {cmd::kEditIniFile, {"$DIR$", "a.ini", "3", "Section", "Key", "Value"}},
                      {"C:\\Program Files\\", "Section", "Key", "Value"}},
        ParameterCase{"SetEnvironment",
                      {cmd::kSetEnvironment, {"PATH", "$DIR$bin"}},
                      {"C:\\Program Files\\bin"}}),
    [](const ::testing::TestParamInfo<ParameterCase>& info) { return CaseName(info.param.label); });

// Only the first shortcut has text after the bar in its last field. "x|" leaves it empty and "no
// bar" has no bar, so only one pin request is made, built as folder\name.lnk|text|target.
TEST_F(DefinitionCommands, ShortcutsKeepTheirTextsAndPinRequests) {
    Inject("MENU", "C:\\Menu");
    RunDefinitions(WithHeaders({
        {cmd::kCreateShortcut,
         {"C:\\App\\app.exe", "Read me first", "$MENU$", "Opens it", "5", "6", "7", "8", "x|X7"}},
        {cmd::kAdvertisedShortcut, {"t", "  Doc", "$MENU$", "d", "5", "6", "7", "8", "x|"}},
        {cmd::kCreateShortcut, {"t", "Doc", "m", "d", "5", "6", "7", "8", "no bar"}},
    }));
    EXPECT_EQ(lists.PinList(),
              std::vector<std::string>{"C:\\Menu\\Read me first.lnk|X7|C:\\App\\app.exe"});
    // The short name drops the leading blanks of "  Doc", while the long part after the bar keeps
    // them.
    EXPECT_EQ(lists.ShortcutTexts(),
              (std::vector<ShortcutText>{{"P00000000_1", "Read m~1|Read me first", "Opens it"},
                                         {"P00000001_1", "Doc~1|  Doc", "d"},
                                         {"P00000002_1", "Doc~1|Doc", "d"}}));
    const std::vector<QueuedProperty> first{{"A00000000", "TRUE"},
                                            {"P00000000_1", "C:\\Menu"},
                                            {"P00000000_2", "C:\\App\\app.exe"},
                                            {"P00000000_3", "5"},
                                            {"P00000000_4", "6"}};
    // Entries 0-2 are the start-up FALSE marks of the three headers, so statement 0's TRUE is at
    // 3, followed by folder, target, "5" and "6".
    EXPECT_EQ(std::vector<QueuedProperty>(lists.Queue().begin() + 3, lists.Queue().begin() + 8),
              first);
}

TEST_F(DefinitionCommands, LocalizedTextsUseTheirTextIndex) {
    TranslatingLocalizer translating;
    localizer = &translating;
    // The file type keeps its raw id as the key, while its id and description are localized with
    // slots 1 and 2. ControlService localizes the service name as slot 1 but records "stop" as it
    // is.
    RunDefinitions(WithHeaders({Assign("LANGUAGE", "German"),
                                {cmd::kAdvertisedFileType, {"Kel.Doc", "x", "Document"}},
                                {cmd::kControlService, {"svc", "stop"}}},
                               {0}));
    EXPECT_EQ(lists.FileTypeTexts(),
              (std::vector<FileTypeText>{{"Kel.Doc", "<Kel.Doc#1>", "<Document#2>"}}));
    EXPECT_EQ(lists.Queue().back(), (QueuedProperty{"P00000002_2", "stop"}));
    EXPECT_EQ(lists.Queue()[lists.Queue().size() - 2], (QueuedProperty{"P00000002_1", "<svc#1>"}));
}

TEST_F(DefinitionCommands, LineBreaksAreStoredAsMarkers) {
    // The CRLF inside the variable's value is stored as the $NEWLINE$ marker in both the queue and
    // the recorded list.
    Inject("TEXT", "one\r\ntwo");
    RunDefinitions(WithHeaders({{cmd::kCreateFolder, {"$TEXT$"}}}));
    EXPECT_EQ(lists.Queue().back(), (QueuedProperty{"P00000000_1", "one$NEWLINE$two"}));
    EXPECT_EQ(lists.RecordedProperties().back(), "one$NEWLINE$two");
}

TEST_F(DefinitionCommands, AMissingHeaderStopsTheRunWithTheRebuildMessage) {
    // Statement 0 has no header, so the run stops there and the Write after it never produces
    // output.
    RunDefinitions(WithHeaders({{cmd::kCreateFolder, {"C:\\x"}}, Write("after")}, {0}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(ScriptModel::kMissingHeaderMessage), std::string::npos);
    EXPECT_TRUE(Output().empty());
    // The start-up pass skipped it; the statement recorded nothing.
    EXPECT_EQ(lists.Queue(), (std::vector<QueuedProperty>{{"A00000001", "FALSE"}}));
}

TEST_F(DefinitionCommands, WebMediaIsFetchedOnlyForWebLayoutsAndUntilAFailure) {
    auto script = [](std::int32_t layout) {
        ScriptModel model = WithHeaders({{cmd::kInstallFiles, {"x", "y", "C:\\a"}},
                                         {cmd::kInstallFiles, {"x", "y", "C:\\b"}},
                                         {cmd::kCreateFolder, {"C:\\c"}}});
        model.buildLayout = layout;
        model.mediaNames.Set(0, "Block1");
        model.mediaNames.Set(1, "Block2");
        model.mediaNames.Set(2, "Block3");
        return model;
    };
    // Layout 1 is not the web layout, so no statement asks for media.
    RunDefinitions(script(1));
    EXPECT_TRUE(media.fetched.empty());

    // From here every fetch throws. The first statement's failure sets the aborted-on-error
    // variable, and the run goes on without fetching again.
    media.failure = "Download failed";
    RunDefinitions(script(kWebMediaLayout));
    // The first failure is shown once; later statements fetch nothing but still record.
    EXPECT_EQ(media.fetched, std::vector<std::string>{"Block1"});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Download failed");
    EXPECT_EQ(GetVariable(kAbortedOnErrorVariable), "TRUE");
    EXPECT_EQ(lists.Queue().back(), (QueuedProperty{"P00000002_1", "C:\\c"}));

    // The records are cleared so the third run is checked on its own; failure is still set.
    media.fetched.clear();
    boxes.shown.clear();
    Inject("ABORTONERROR", "TRUE");
    // With ABORTONERROR TRUE, the run ends at the first failed fetch, right after statement 0
    // queued its enable mark.
    RunDefinitions(script(kWebMediaLayout));
    EXPECT_EQ(media.fetched, std::vector<std::string>{"Block1"});
    EXPECT_EQ(lists.Queue().back(), (QueuedProperty{"A00000000", "TRUE"}));  // the run ended
}

TEST_F(DefinitionCommands, WebMediaBlockSetsLocationsArchiveAndPassword) {
    // The archive path is the data folder plus the block name plus ".7zip". The location text is
    // split at CRLF, with HOST expanded.
    globals.sourceDataDir = "C:\\setup\\data\\";
    Inject("HOST", "example.test");
    // "pw" is 70 77: pairs "07" and "77", each character XORed with its position.
    std::string stored =
        "07"
        "77";
    // Each character is XORed with its index (index 0 unchanged), which is the form
    // UnscrambleMediaPassword undoes.
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(stored[i] ^ i);
    auto run = [&](const char* passwordName) {
        // BuildScript adds no headers, so the block records no properties and the queue is never
        // created.
        ScriptModel script =
            BuildScript({{cmd::kWebMediaBlock, {"Block1", "http://$HOST$/a\r\nhttp://mirror/b"}}});
        // The password table holds a name followed by its scrambled value. "BLOCK1" matches Block1
        // despite case, "Offline" also yields the password, and any other name leaves it empty.
        script.webMediaPasswords.Add(passwordName);
        script.webMediaPasswords.Add(stored);
        RunDefinitions(script);
    };
    run("BLOCK1");
    const WebMediaBlock& block = lists.CurrentWebMedia();
    EXPECT_EQ(block.locations,
              (std::vector<std::string>{"http://example.test/a", "http://mirror/b"}));
    EXPECT_EQ(block.archivePath, "C:\\setup\\data\\Block1.7zip");
    EXPECT_EQ(block.password, "pw");
    EXPECT_TRUE(block.resume);
    EXPECT_FALSE(lists.QueueCreated());  // no header, no properties
    run("Offline");
    EXPECT_EQ(lists.CurrentWebMedia().password, "pw");
    run("other");
    EXPECT_EQ(lists.CurrentWebMedia().password, "");
}

// The decoder undoes the index XOR and reads two-character pairs. It stops at the first pair that
// does not read and keeps what came before; an odd last character is dropped, and empty input
// gives empty output.
TEST(MediaPassword, DecodesUntilABadPair) {
    auto scramble = [](std::string text) {
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(text[i] ^ i);
        return text;
    };
    EXPECT_EQ(UnscrambleMediaPassword(scramble("14"
                                               "24"
                                               "34")),
              "ABC");
    EXPECT_EQ(UnscrambleMediaPassword(scramble("14"
                                               "zz"
                                               "34")),
              "A");
    EXPECT_EQ(UnscrambleMediaPassword(scramble("141")), "A");  // odd tail ignored
    EXPECT_EQ(UnscrambleMediaPassword(""), "");
}

// The short part is the first six characters with blanks trimmed, plus "~1", then "|" and the full
// name. For example, "Tools Guide" takes "Tools " and becomes "Tools~1".
TEST(ShortcutFileName, ShortPartIsSixCharactersTrimmed) {
    EXPECT_EQ(ShortcutFileName("Read me first"), "Read m~1|Read me first");
    EXPECT_EQ(ShortcutFileName("Doc"), "Doc~1|Doc");
    EXPECT_EQ(ShortcutFileName("  Doc"), "Doc~1|  Doc");
    EXPECT_EQ(ShortcutFileName("Tools Guide"), "Tools~1|Tools Guide");
}

}  // namespace
}  // namespace kel::testing
