// The installation-definition commands (see definition_commands.h).
#include "engine/installer/definition_commands.h"

#include <cctype>

#include "engine/base/ansi_text.h"
#include "engine/base/text_lines.h"
#include "engine/base/text_rules.h"
#include "engine/script/cancel_outcome.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

namespace cmd = definition_command;

// Characters of the display name kept in front of kShortNameTail by ShortcutFileName.
constexpr std::size_t kShortNameLength = 6;
constexpr std::string_view kShortNameTail = "~1|";
constexpr std::string_view kLinkExtension = ".lnk";

// One definition statement being recorded.
class Definition {
  public:
    Definition(CommandContext& context, InstallerLists& lists) : context_(context), lists_(lists) {}

    const std::string& Header() {
        // Fetched once and cached; every record of the statement is keyed by it.
        if (header_.empty()) header_ = context_.Script().GetCommandHeader(context_.Index(), true);
        return header_;
    }
    void MarkExecuted() { lists_.MarkExecuted(context_.Index()); }
    void Enable() { lists_.RecordEnable(Header(), true); }
    // The common steps before the parameters: header, executed mark, enable property.
    void Begin() {
        // The header comes first, so the executed mark and the enable property both use the cached
        // one.
        Header();
        MarkExecuted();
        Enable();
    }
    // Parameter n is recorded under the statement header, counting from 1.
    void Parameter(int n, std::string_view value) { lists_.RecordParameter(Header(), n, value); }
    // Parameter `field` of the statement, path-normalised.
    std::string Path(std::size_t field) const { return context_.Path(field); }
    // Localized with text index `slot`, then path-normalised.
    std::string LocalizedPath(std::size_t field, int slot) const {
        // Localized, then ExpandPath; Localized below uses ExpandVariables instead.
        return ExpandPath(context_.Localized(field, slot));
    }
    std::string Localized(std::size_t field, int slot) const {
        return ExpandVariables(context_.Localized(field, slot));
    }

  private:
    CommandContext& context_;
    InstallerLists& lists_;
    std::string header_;
};

// The on-demand web media step of the payload commands; false when the run ends here.
bool FetchWebMedia(CommandContext& context, InstallerLists& lists, OnDemandMedia* media) {
    const ScriptModel& script = context.Script();
    // Fetching is skipped and the run goes on without a media port, outside the web-media layout,
    // past the end of the media names, for a statement with no block, or once an earlier fetch
    // failed.
    if (!media || script.buildLayout != kWebMediaLayout) return true;
    if (context.Index() >= script.mediaNames.Count()) return true;
    const std::string& block = script.mediaNames[context.Index()];
    if (block.empty() || IsTrueText(GetVariable(kAbortedOnErrorVariable))) return true;
    try {
        media->Fetch(block, lists.CurrentWebMedia());
    } catch (const std::exception& error) {
        // A failed fetch is shown in an error box with the taskbar flagged; then the run ends when
        // abort-on-error is set, or else the aborted variable is set so later statements stop
        // fetching through the check above.
        RunState& run = context.Run();
        DialogSeam& dialogs = run.seams.dialogs;
        dialogs.SetTaskbarAttention(true);
        run.ports.boxes.Show(error.what(), run.globals.captionTitle, kBoxOk | kBoxIconError,
                             dialogs.CurrentWindowHandle());
        dialogs.EndTaskbarAttention();
        if (IsTrueText(GetVariable(kAbortOnErrorVariable))) {
            context.EndRun();
            return false;
        }
        SetVariable(kAbortedOnErrorVariable, BoolText(true), context.ActionReason());
    }
    return true;
}

// "Install Files", "Install Assembly": P_1 = the destination folder; "Install ODBC Driver" takes
// it from field 4.
CommandHandler PayloadCommand(InstallerLists& lists, OnDemandMedia* media, std::size_t field) {
    // The handler keeps a reference to lists, which must outlive the command table; media may be
    // null.
    return [&lists, media, field](CommandContext& context) {
        Definition definition(context, lists);
        definition.Begin();
        // Begin runs first, so the statement is marked executed and enabled even when the run ends
        // in the fetch.
        if (!FetchWebMedia(context, lists, media)) return;
        // Field 3 for files and assemblies, 4 for ODBC drivers.
        definition.Parameter(1, definition.Path(field));
    };
}

void InstallService(CommandContext& context, InstallerLists& lists, OnDemandMedia* media) {
    Definition definition(context, lists);
    definition.Begin();
    if (!FetchWebMedia(context, lists, media)) return;
    // Parameters 1 to 9 take fields 2, 4, 5, 9, 10, 13, 14, 15 and 6 in this order; the localized
    // ones use text slots 1, 2, 4, 5 and 3.
    definition.Parameter(1, definition.Path(2));
    definition.Parameter(2, definition.LocalizedPath(4, 1));
    definition.Parameter(3, definition.LocalizedPath(5, 2));
    definition.Parameter(4, definition.LocalizedPath(9, 4));
    // "~" separates the entries of a multi-string; the database's own actions read "$NULL$".
    definition.Parameter(5, ReplaceAll(definition.LocalizedPath(10, 5), "~", kServiceNullMarker));
    definition.Parameter(6, definition.Path(13));
    definition.Parameter(7, definition.Path(14));
    definition.Parameter(8, definition.Path(15));
    definition.Parameter(9, definition.LocalizedPath(6, 3));
}

// Each parameter property in ascending order from its field.
CommandHandler PlainCommand(InstallerLists& lists, std::vector<std::size_t> fields) {
    // Example: {1, 4, 5, 6} records fields 1, 4, 5 and 6 as parameters 1 to 4.
    return [&lists, fields = std::move(fields)](CommandContext& context) {
        Definition definition(context, lists);
        definition.Begin();
        int n = 1;
        for (std::size_t field : fields) definition.Parameter(n++, definition.Path(field));
    };
}

void ControlService(CommandContext& context, InstallerLists& lists) {
    Definition definition(context, lists);
    definition.Begin();
    definition.Parameter(1, definition.LocalizedPath(1, 1));
    definition.Parameter(2, definition.Path(2));
}

void CreateOdbcDsn(CommandContext& context, InstallerLists& lists) {
    Definition definition(context, lists);
    // Header, enable and executed mark only; this statement records no parameters.
    definition.Header();
    definition.Enable();
    definition.MarkExecuted();
}

// Registry values whose fields name no variable are fixed in the database already.
void WriteRegistry(CommandContext& context, InstallerLists& lists) {
    Definition definition(context, lists);
    definition.Begin();
    for (int n = 1; n <= 3; ++n) {
        // Parameters 1 to 3 come from fields 3 to 5.
        const std::size_t field = static_cast<std::size_t>(n) + 2;
        // Tested on the raw text, before any expansion.
        if (context.Raw(field).find('$') != std::string::npos) {
            definition.Parameter(n, definition.Path(field));
        }
    }
}

void CreateFileType(CommandContext& context, InstallerLists& lists) {
    Definition definition(context, lists);
    // Localized before Begin, with text slots 1 and 2.
    const std::string progId = definition.LocalizedPath(1, 1);
    const std::string description = definition.LocalizedPath(3, 2);
    definition.Begin();
    definition.Parameter(1, progId);
    definition.Parameter(2, definition.Path(2));
    definition.Parameter(3, description);
    definition.Parameter(4, definition.Path(4));
    definition.Parameter(5, definition.Path(5));
}

void AdvertisedFileType(CommandContext& context, InstallerLists& lists) {
    Definition definition(context, lists);
    // Raw field 1, field 1 localized with slot 1 and field 3 localized with slot 2, queued for the
    // text replacement before apply.
    FileTypeText text{context.Raw(1), definition.Localized(1, 1), definition.Localized(3, 2)};
    definition.Begin();
    lists.FileTypeTexts().push_back(std::move(text));
}

void Shortcut(CommandContext& context, InstallerLists& lists) {
    Definition definition(context, lists);
    const std::string name = definition.Localized(2, 1);
    const std::string description = definition.Localized(4, 2);
    const std::string folder = definition.Path(3);
    const std::string target = definition.Path(1);

    // The pin choice is what follows the first separator of field 9; no separator, or nothing
    // after it, means no pin line.
    const std::string pin = context.Raw(9);
    const std::size_t bar = pin.find(kPinSeparator);
    if (bar != std::string::npos && bar + 1 < pin.size()) {
        // The line is <folder>\<name>.lnk, separator, the pin choice, separator, the target.
        std::string line = folder + "\\" + name;
        line += kLinkExtension;
        line += kPinSeparator;
        line += pin.substr(bar + 1);
        line += kPinSeparator;
        line += target;
        lists.PinList().push_back(std::move(line));
    }

    // Built from the statement header and parameter number 1, the folder parameter recorded below.
    const std::string key = std::string(kParameterPrefix) + definition.Header() + "_1";
    lists.ShortcutTexts().push_back({key, ShortcutFileName(name), description});
    definition.Begin();
    definition.Parameter(1, folder);
    definition.Parameter(2, target);
    definition.Parameter(3, definition.Path(5));
    definition.Parameter(4, definition.Path(6));
}

// 32-bit processes write the 64-bit environment only with redirection off, whatever the mode.
void SetEnvironment(CommandContext& context, InstallerLists& lists) {
    RunState& run = context.Run();
    // Redirection is off while the statement is recorded; Revert's destructor turns it back when
    // the function leaves, by return or exception.
    run.seams.views.DisableRedirection(run.platformMode, true);
    struct Revert {
        RunState& run;
        ~Revert() { run.seams.views.RevertRedirection(run.platformMode, true); }
    } revert{run};
    Definition definition(context, lists);
    definition.Begin();
    definition.Parameter(1, definition.Path(2));
}

std::string MediaPassword(const ScriptModel& script, const std::string& blockName) {
    const std::vector<std::string>& table = script.webMediaPasswords.Lines();
    // The table holds pairs of lines, a name then a scrambled password; the block's own entry is
    // looked for first, then kOfflinePasswordName; empty when neither is present.
    for (std::string_view wanted : {std::string_view(blockName), kOfflinePasswordName}) {
        for (std::size_t i = 0; i + 1 < table.size(); i += 2) {
            if (EqualsIgnoreCase(table[i], wanted)) return UnscrambleMediaPassword(table[i + 1]);
        }
    }
    return {};
}

void SetWebMediaBlock(CommandContext& context, InstallerLists& lists) {
    // Overwrites the current block's fields; no header, executed mark or enable is recorded for
    // this statement.
    WebMediaBlock& block = lists.CurrentWebMedia();
    const std::string name = context.Raw(1);
    // One download location per line of the expanded field 2.
    block.locations = SplitTextLines(context.Expanded(2));
    // The folder text, block name and extension are joined as they are, with no separator added.
    block.archivePath =
        context.Globals().sourceDataDir + name + std::string(kWebMediaArchiveExtension);
    block.password = MediaPassword(context.Script(), name);
}

int HexDigit(char c) {
    // -1 for anything but 0-9 and a-f in either case.
    if (c >= '0' && c <= '9') return c - '0';
    const char folded = FoldCase(c);
    if (folded >= 'a' && folded <= 'f') return folded - 'a' + 10;
    return -1;
}

}  // namespace

std::string ShortcutFileName(std::string_view name) {
    // Example: " Tools Suite" keeps " Tools", trims it to "Tools" and gives "Tools~1| Tools
    // Suite"; names shorter than six characters are taken whole.
    std::string_view shortPart = name.substr(0, kShortNameLength);
    while (!shortPart.empty() && shortPart.front() == ' ') shortPart.remove_prefix(1);
    while (!shortPart.empty() && shortPart.back() == ' ') shortPart.remove_suffix(1);
    std::string fileName(shortPart);
    fileName += kShortNameTail;
    fileName += name;
    return fileName;
}

std::string UnscrambleMediaPassword(std::string_view stored) {
    std::string plain;
    // Characters go in pairs, each XORed with the low byte of its position; the first gives the
    // low hex digit, the second the high one. Example: '1' at 0 and '4' at 1 give low 1 and high
    // '5', so 0x51. Decoding stops at the first non-hex pair; an odd last character is ignored.
    for (std::size_t i = 0; i + 1 < stored.size(); i += 2) {
        const char low = static_cast<char>(static_cast<unsigned char>(stored[i]) ^ (i & 0xFF));
        const char high =
            static_cast<char>(static_cast<unsigned char>(stored[i + 1]) ^ ((i + 1) & 0xFF));
        const int highValue = HexDigit(high);
        const int lowValue = HexDigit(low);
        if (highValue < 0 || lowValue < 0) break;
        plain += static_cast<char>(highValue * 16 + lowValue);
    }
    return plain;
}

void RegisterDefinitionCommands(CommandTable& table, InstallerLists& lists, OnDemandMedia* media) {
    // Handlers keep lists by reference, so it must outlive the table; a null media turns web
    // fetching off.
    table.Add(cmd::kInstallFiles, PayloadCommand(lists, media, 3));
    table.Add(cmd::kInstallAssembly, PayloadCommand(lists, media, 3));
    table.Add(cmd::kInstallOdbcDriver, PayloadCommand(lists, media, 4));
    table.Add(cmd::kInstallService,
              [&lists, media](CommandContext& context) { InstallService(context, lists, media); });
    table.Add(cmd::kCreateOdbcDsn, [&lists](CommandContext& c) { CreateOdbcDsn(c, lists); });
    table.Add(cmd::kControlService, [&lists](CommandContext& c) { ControlService(c, lists); });
    table.Add(cmd::kWriteRegistry, [&lists](CommandContext& c) { WriteRegistry(c, lists); });
    table.Add(cmd::kCreateFileType, [&lists](CommandContext& c) { CreateFileType(c, lists); });
    table.Add(cmd::kAdvertisedFileType,
              [&lists](CommandContext& c) { AdvertisedFileType(c, lists); });
    table.Add(cmd::kCreateFolder, PlainCommand(lists, {1}));
    // Created and advertised shortcuts share one handler.
    table.Add(cmd::kCreateShortcut, [&lists](CommandContext& c) { Shortcut(c, lists); });
    table.Add(cmd::kAdvertisedShortcut, [&lists](CommandContext& c) { Shortcut(c, lists); });
    table.Add(cmd::kCopyMoveLocalFiles, PlainCommand(lists, {1, 3}));
    table.Add(cmd::kDeleteFiles, PlainCommand(lists, {1}));
    table.Add(cmd::kEditIniFile, PlainCommand(lists, {1, 4, 5, 6}));
    table.Add(cmd::kSetEnvironment, [&lists](CommandContext& c) { SetEnvironment(c, lists); });
    table.Add(cmd::kWebMediaBlock, [&lists](CommandContext& c) { SetWebMediaBlock(c, lists); });
}

}  // namespace kel
