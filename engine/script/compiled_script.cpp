// Reader and writer of the compiled script format (see compiled_script.h).
#include "engine/script/compiled_script.h"

#include "engine/base/ansi_text.h"
#include "engine/base/text_rules.h"
#include "engine/script/script_error.h"

namespace kel {
namespace {

// A line that is exactly "$" ends every list, so an item that is itself "$" has to be written as
// "$DOLLAR$" (EncodeListItem).
constexpr std::string_view kListEnd = "$";
constexpr const char* kTruncatedMessage =
    "The setup script is incomplete: it ends before all of its sections are read";

class LineReader {
  public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

    // Each call consumes one line, whatever its section; a read at or past the end raises the
    // truncation error, naming the section that was wanted.
    std::string_view Line(const char* section) {
        if (pos_ >= bytes_.size())
            throw ScriptError(std::string(kTruncatedMessage) + " (" + section + ")");
        // Splits on '\n' and drops one trailing '\r', so CRLF and LF files read alike; "ab\r\ncd"
        // gives "ab", then "cd", and a third call raises.
        std::size_t end = bytes_.find('\n', pos_);
        std::string_view line;
        if (end == std::string_view::npos) {
            line = bytes_.substr(pos_);
            pos_ = bytes_.size();
        } else {
            line = bytes_.substr(pos_, end - pos_);
            pos_ = end + 1;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    // Reads until the "$" line, adding empty lines as empty items; a list without its "$" runs
    // into the truncation error.
    void List(StringList& into, const char* section) {
        for (;;) {
            std::string_view line = Line(section);
            if (line == kListEnd) return;
            into.Add(std::string(line));
        }
    }

    // Skips leading blanks and tabs and parses only the first word, so " 42 x" gives 42; the error
    // quotes at most the first 64 characters of the line.
    std::int32_t Integer(const char* section) {
        std::string_view line = Line(section);
        std::size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        std::size_t stop = start;
        while (stop < line.size() && line[stop] != ' ' && line[stop] != '\t') ++stop;
        auto value = ParseInt32(line.substr(start, stop - start));
        if (!value) {
            throw ScriptError("'" + std::string(line.substr(0, 64)) +
                              "' is not a valid integer value (" + section + ")");
        }
        return *value;
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Only whole lines are decoded; a longer value containing a marker stays as it is.
void DecodeDollarMarkers(StringList& blocks) {
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
        const std::string& line = blocks[i];
        // The markers are matched case-insensitively, so "$dollar$" also becomes "$".
        if (EqualsIgnoreCase(line, "$WILD_DOLLAR$") || EqualsIgnoreCase(line, "$DOLLAR$")) {
            blocks.Set(i, "$");
        }
    }
}

void PutLine(std::string& out, std::string_view line) {
    // Every line is ended with CRLF, which Line strips again on reading.
    out.append(line);
    out.append("\r\n");
}

void PutList(std::string& out, const StringList& list) {
    for (const std::string& line : list.Lines()) PutLine(out, line);
    PutLine(out, kListEnd);
}

}  // namespace

// Sections carry no names in the file: each one is told apart only by its position, so this order
// must match WriteCompiledScript step for step.
void LoadScript(std::string_view bytes, ScriptModel& model, ParameterMarkers markers) {
    LineReader in(bytes);
    in.List(model.commands, "statement commands");
    in.List(model.ids, "statement identifiers");
    in.List(model.ParameterBlocks(), "parameter blocks");
    // Decoding touches only the parameter blocks, right after they are read.
    if (markers == ParameterMarkers::kDecode) DecodeDollarMarkers(model.ParameterBlocks());
    in.List(model.states, "statement states");
    model.productCode = std::string(in.Line("product code"));
    model.projectTitle = std::string(in.Line("title"));
    // loadedTitle keeps the title exactly as it was read.
    model.loadedTitle = model.projectTitle;
    in.List(model.pluginNames, "plug-in names");
    // One line for each element of uninstallInfo, with no "$" terminator, so the count is fixed on
    // both sides.
    for (std::string& value : model.uninstallInfo)
        value = std::string(in.Line("uninstall information"));
    in.List(model.webMediaPasswords, "web media passwords");
    in.List(model.mediaNames, "statement media names");
    model.buildLayout = in.Integer("build layout");
    in.List(model.componentTable, "components");
    model.revisionCode = std::string(in.Line("revision code"));
    in.List(model.mediaFileTable, "media files");
    // Only the exact text "TRUE" sets the flag; "true" or "TRUE " read as false.
    model.showLanguageDialog = in.Line("language dialog flag") == "TRUE";
    model.defaultLanguage = std::string(in.Line("default language"));
    in.List(model.commandHeaderTable, "command headers");
    in.List(model.compilerVariables, "compiler variables");
    model.scriptCodePage = in.Integer("code page");
    in.List(model.sourceMap, "source map");
}

std::string WriteCompiledScript(const ScriptModel& model) {
    std::string out;
    PutList(out, model.commands);
    PutList(out, model.ids);
    PutList(out, model.ParameterBlocks());
    PutList(out, model.states);
    PutLine(out, model.productCode);
    PutLine(out, model.projectTitle);
    PutList(out, model.pluginNames);
    for (const std::string& value : model.uninstallInfo) PutLine(out, value);
    PutList(out, model.webMediaPasswords);
    PutList(out, model.mediaNames);
    // std::to_string writes a plain decimal that Integer reads back unchanged.
    PutLine(out, std::to_string(model.buildLayout));
    PutList(out, model.componentTable);
    PutLine(out, model.revisionCode);
    PutList(out, model.mediaFileTable);
    PutLine(out, model.showLanguageDialog ? "TRUE" : "FALSE");
    PutLine(out, model.defaultLanguage);
    PutList(out, model.commandHeaderTable);
    PutList(out, model.compilerVariables);
    PutLine(out, std::to_string(model.scriptCodePage));
    PutList(out, model.sourceMap);
    return out;
}

std::string EncodeListItem(std::string_view item) {
    // Only an item that equals "$" exactly is encoded; loading with ParameterMarkers::kDecode
    // turns it back into "$", but only within the parameter blocks.
    return item == kListEnd ? std::string("$DOLLAR$") : std::string(item);
}

}  // namespace kel
