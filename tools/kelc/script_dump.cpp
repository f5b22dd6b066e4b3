// Compiled script -> script source (see script_dump.h).
//
// The output is built line by line so that the dump knows the line every statement lands on: a
// statement whose stored reference continues the current @source-position is padded onto its
// line with blank lines, which is what keeps the identifiers kelc generated (they derive from the
// reference) implicit.
#include "tools/kelc/script_dump.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/base/pe_image.h"
#include "engine/script/compiled_script.h"
#include "engine/script/script_error.h"
#include "tools/kelc/script_compiler.h"
#include "tools/kelc/source_syntax.h"
#include "tools/kelc/stable_guid.h"

namespace kel::tools {
namespace {

// Blank lines the dump inserts at most to put a statement on its stored line; a larger gap gets
// a @source-position instead.
constexpr std::int64_t kMaxPadding = 4;
// The name under which DumpCompiledScript hands the dump to the compiler from memory; it matters
// only inside that check.
constexpr const char* kCheckName = "dump.kel";
// A parameter line stored as exactly this text is written back as "$"; the dump loads with
// ParameterMarkers::kKeepStored, so ParameterLine sees lines in their stored form.
constexpr const char* kStoredDollar = "$DOLLAR$";

// A run of parameter-block lines: the line that opened it, kept as identifier, and the lines after
// it up to the next opening line.
struct Segment {
    std::string identifier;
    std::vector<std::string> lines;
};

// The parameter blocks cut at every line that is a statement identifier (and at the start):
// whichever way the cut falls, writing the segments back in order gives the same list.
std::vector<Segment> SegmentBlocks(const ScriptModel& stored) {
    // Used as a set: a repeated identifier just sets the same entry again.
    std::unordered_map<std::string, bool> isIdentifier;
    for (const std::string& id : stored.ids.Lines()) isIdentifier[id] = true;
    std::vector<Segment> segments;
    const StringList& blocks = stored.ParameterBlocks();
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
        // The first line always opens a segment, even when it is no identifier, so nothing before
        // the first identifier is lost. Example: blocks "x", "a", "1", "b", "2" with identifiers a
        // and b give segment x with no lines, a with "1" and b with "2".
        if (segments.empty() || isIdentifier.count(blocks[i])) {
            segments.push_back({blocks[i], {}});
        } else {
            segments.back().lines.push_back(blocks[i]);
        }
    }
    return segments;
}

// Accepts only decimal digits with no leading zero ("0" passes, "07" does not) and at most nine of
// them, so the value cannot overflow even a 32-bit size_t; the value must also be below count.
// `value` may be changed even when false is returned.
bool IsCanonicalIndex(std::string_view text, std::size_t count, std::size_t& value) {
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text.front() == '0')) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value < count;
}

std::string ParameterLine(std::string_view storedLine) {
    const std::string value =
        storedLine == kStoredDollar ? std::string("$") : std::string(storedLine);
    // An empty value is written as the bare bar, with no trailing space.
    return value.empty() ? "  |" : "  | " + value;
}

// Builds the whole text in lines_ from the model it holds by reference, so the model must outlive
// the writer; calling Write a second time would append to the same lines.
class SourceWriter {
  public:
    explicit SourceWriter(const ScriptModel& stored) : model_(stored) {}

    std::string Write(std::string_view origin) {
        std::string from(origin);
        // The origin goes into the first comment line; a CR or LF in it would split that line, so
        // each becomes a space.
        std::replace_if(
            from.begin(), from.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        Emit("# Script source written by kelc dump from " + from + ".");
        WriteHeader();
        // Runs before any statement is written, because WriteStatement and WriteFreeBlocks read
        // inline_ and freeBlocks_.
        PlaceBlocks();
        // Also fills headers_, which WriteStatement reads; when the table does not fit, headers_
        // stays empty and the whole table is written here with WriteTable.
        const bool headersAsAttributes = HeadersFitAttributes();
        if (!headersAsAttributes) WriteTable("command-header", model_.commandHeaderTable, 2);
        Emit("");
        for (std::size_t i = 0; i < model_.StatementCount(); ++i) {
            // Free segments keyed by i are written before statement i, so they keep their place in
            // the block order.
            WriteFreeBlocks(i);
            WriteStatement(i);
        }
        // Segments left over after the last statement are keyed by the statement count.
        WriteFreeBlocks(model_.StatementCount());
        // Source map entries past the last statement belong to no statement and are listed in
        // order under @source-map-tail.
        if (model_.sourceMap.Count() > model_.StatementCount()) {
            Emit("");
            Emit("@source-map-tail");
            for (std::size_t i = model_.StatementCount(); i < model_.sourceMap.Count(); ++i) {
                Emit(ParameterRow(model_.sourceMap[i]));
            }
        }
        std::string text;
        for (const std::string& line : lines_) {
            text += line;
            // A line's last CR is taken for part of its line end; a value ending in CR keeps it.
            if (!line.empty() && line.back() == '\r') text += '\r';
            text += '\n';
        }
        return text;
    }

  private:
    void Emit(std::string line) { lines_.push_back(std::move(line)); }
    // Zero-based index of the line the next Emit makes; adding offset_ gives the stored line
    // number the current @source-position assigns to it.
    std::int64_t NextLine() const { return static_cast<std::int64_t>(lines_.size()); }

    // Unlike ParameterLine, the value is written unchanged: "$DOLLAR$" stays as it is here.
    static std::string ParameterRow(std::string_view value) {
        return value.empty() ? "  |" : "  | " + std::string(value);
    }

    void WriteHeader() {
        Emit("@title " + FormatRestValue(model_.projectTitle));
        Emit("@product-code " + FormatRestValue(model_.productCode));
        Emit("@revision-code " + FormatRestValue(model_.revisionCode));
        static constexpr const char* kUninstall[] = {"publisher",       "contact",  "help-link",
                                                     "url-update-info", "comments", "version"};
        // The i-th uninstall value goes with the i-th directive name; empty values are left out.
        for (std::size_t i = 0; i < model_.uninstallInfo.size(); ++i) {
            if (!model_.uninstallInfo[i].empty()) {
                Emit(std::string("@") + kUninstall[i] + " " +
                     FormatRestValue(model_.uninstallInfo[i]));
            }
        }
        Emit("@build-layout " + std::to_string(model_.buildLayout));
        Emit("@code-page " + std::to_string(model_.scriptCodePage));
        Emit("@default-language " + FormatRestValue(model_.defaultLanguage));
        Emit(std::string("@language-dialog ") + (model_.showLanguageDialog ? "TRUE" : "FALSE"));
        WriteTable("plugin", model_.pluginNames, 1);
        WriteTable("web-media-password", model_.webMediaPasswords, 2);
        WriteTable("component", model_.componentTable, 2);
        WriteTable("media-file", model_.mediaFileTable, 3);
        WriteTable("compiler-variable", model_.compilerVariables, 2);
    }

    // Rows on the directive's line when the table holds whole rows, else all lines as "|" rows.
    void WriteTable(const char* name, const StringList& table, std::size_t arity) {
        if (table.Empty()) return;
        const std::string directive = std::string("@") + name;
        // Rows cannot be cut out of such a table, so its lines are written as "|" rows under a
        // bare directive: three lines of a two-column table give "@compiler-variable" and three
        // rows.
        if (table.Count() % arity != 0) {
            Emit(directive);
            for (const std::string& line : table.Lines()) Emit(ParameterRow(line));
            return;
        }
        for (std::size_t row = 0; row < table.Count(); row += arity) {
            std::string line = directive;
            // Every field but the last uses the token form; the last uses the rest-value form.
            // With arity 3 a media-file row becomes "@media-file", two tokens and a rest value.
            for (std::size_t k = 0; k + 1 < arity; ++k) line += " " + FormatToken(table[row + k]);
            line += " " + FormatRestValue(table[row + arity - 1]);
            Emit(line);
        }
    }

    // Each segment goes with the first statement at or after the current one that has its
    // identifier; a segment no statement can take (out of order, empty, for an identifier that
    // is no statement, or one too many) becomes a @parameter-block before the current statement.
    void PlaceBlocks() {
        // Indexes go in rising order, which lower_bound below relies on.
        std::unordered_map<std::string, std::vector<std::size_t>> statementsById;
        for (std::size_t i = 0; i < model_.StatementCount(); ++i) {
            statementsById[model_.ids[i]].push_back(i);
        }
        inline_.assign(model_.StatementCount(), {});
        // First statement that may still take a segment; moving it past each taker keeps segments
        // in order and gives a statement at most one segment.
        std::size_t next = 0;
        for (Segment& segment : SegmentBlocks(model_)) {
            std::size_t taker = model_.StatementCount();
            auto it = statementsById.find(segment.identifier);
            // Inline lines are written without their identifier line, so a segment with no lines
            // would leave no trace inline; it is written free instead.
            if (it != statementsById.end() && !segment.lines.empty()) {
                // Example: identifier "a" held by statements 2 and 5, with next at 3, picks 5, and
                // next becomes 6.
                auto at = std::lower_bound(it->second.begin(), it->second.end(), next);
                if (at != it->second.end()) taker = *at;
            }
            if (taker < model_.StatementCount()) {
                inline_[taker] = std::move(segment.lines);
                next = taker + 1;
            } else {
                // Keyed by next, so it is written just before the statement that may take the
                // following segment, or after the last statement when next equals the count.
                freeBlocks_[next].push_back(std::move(segment));
            }
        }
    }

    // The table as header attributes: whole pairs, statement indexes in canonical decimal and
    // strictly rising, so that writing them at their statements gives the same order.
    bool HeadersFitAttributes() {
        const StringList& table = model_.commandHeaderTable;
        if (table.Count() % 2 != 0) return false;
        std::map<std::size_t, std::string> headers;
        std::size_t previous = 0;
        for (std::size_t row = 0; row < table.Count(); row += 2) {
            std::size_t index = 0;
            if (!IsCanonicalIndex(table[row + 1], model_.StatementCount(), index)) return false;
            // Rejects equal or falling indexes: "0" then "3" passes, "3" then "3" fails.
            if (row > 0 && index <= previous) return false;
            previous = index;
            headers[index] = table[row];
        }
        // Only set on success, so a failed check leaves no statement with a header attribute.
        headers_ = std::move(headers);
        return true;
    }

    void WriteFreeBlocks(std::size_t before) {
        auto it = freeBlocks_.find(before);
        if (it == freeBlocks_.end()) return;
        for (const Segment& segment : it->second) {
            Emit("@parameter-block " + FormatRestValue(segment.identifier));
            for (const std::string& line : segment.lines) Emit(ParameterLine(line));
        }
    }

    void WriteStatement(std::size_t i) {
        std::vector<std::string> attributes;
        const std::string& command = model_.commands[i];
        const bool plain = IsPlainCommand(command);
        if (!plain) attributes.push_back("command=" + FormatAttributeValue(command));

        std::optional<SourcePosition> position;
        // Statements past the end of the source map get "nosource".
        const bool hasReference = i < model_.sourceMap.Count();
        // An unparsable reference leaves position empty; it is then kept verbatim as a source=
        // attribute.
        if (hasReference) position = ParseSourcePosition(model_.sourceMap[i]);
        if (position) {
            const std::int64_t gap = position->line - (NextLine() + offset_);
            // Another path, a line behind the current one or a gap above kMaxPadding re-anchors
            // with a new @source-position.
            if (anchored_ && position->path == path_ && gap >= 0 && gap <= kMaxPadding) {
                for (std::int64_t k = 0; k < gap; ++k) Emit("");
            } else {
                Emit("@source-position " + FormatRestValue(model_.sourceMap[i]));
                anchored_ = true;
                path_ = position->path;
                offset_ = position->line - NextLine();
            }
        }

        // Identifiers kelc generated follow from the line the statement lands on.
        const std::string& id = model_.ids[i];
        // Before any anchor no identifier can be derived, so the identifier is then written out.
        const bool generated =
            anchored_ &&
            GeneratedStatementId(FormatSourcePosition({path_, NextLine() + offset_})) == id;
        if (!generated) attributes.push_back("id=" + FormatAttributeValue(id));
        const std::string& state = model_.states[i];
        // The commented state is written as the bare flag instead of state=.
        if (state == ScriptModel::kCommentedState) {
            attributes.push_back("commented");
        } else if (!state.empty()) {
            attributes.push_back("state=" + FormatAttributeValue(state));
        }
        if (!model_.mediaNames[i].empty()) {
            attributes.push_back("media=" + FormatAttributeValue(model_.mediaNames[i]));
        }
        if (auto header = headers_.find(i); header != headers_.end()) {
            attributes.push_back("header=" + FormatAttributeValue(header->second));
        }
        // "nosource" marks a statement with no reference at all; source= marks one whose reference
        // is no source position.
        if (!hasReference) {
            attributes.push_back("nosource");
        } else if (!position) {
            attributes.push_back("source=" + FormatAttributeValue(model_.sourceMap[i]));
        }

        // A command that is not plain is carried by command=, so its line starts with "[".
        std::string line = plain ? command : "";
        if (!attributes.empty()) {
            if (!line.empty()) line += " ";
            line += "[";
            for (std::size_t k = 0; k < attributes.size(); ++k) {
                if (k > 0) line += " ";
                line += attributes[k];
            }
            line += "]";
        }
        Emit(line);
        // The statement's own parameter lines follow it directly.
        for (const std::string& parameter : inline_[i]) Emit(ParameterLine(parameter));
    }

    const ScriptModel& model_;
    std::vector<std::string> lines_;
    std::vector<std::vector<std::string>> inline_;            // parameters written at statement i
    std::map<std::size_t, std::vector<Segment>> freeBlocks_;  // written before statement i
    std::map<std::size_t, std::string> headers_;              // header attribute of statement i
    // True once a @source-position has been written; path_ and offset_ hold that anchor.
    bool anchored_ = false;
    std::string path_;
    std::int64_t offset_ = 0;
};

// 1-based number of the first line where the two texts differ.
std::size_t FirstDifferentLine(std::string_view a, std::string_view b) {
    // Counts the newlines of the common prefix plus one: "a\nb" against "a\nx" gives 2. When one
    // text is a prefix of the other, the line where the shorter one ends is returned.
    std::size_t line = 1;
    for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
        if (a[i] == '\n') ++line;
    }
    return line;
}

}  // namespace

std::optional<std::string> WriteScriptSource(const ScriptModel& stored, std::string_view origin,
                                             std::string& error) {
    const std::size_t count = stored.StatementCount();
    // The source map is not compared: a shorter one gives "nosource" statements and a longer one a
    // @source-map-tail.
    if (stored.ids.Count() != count || stored.states.Count() != count ||
        stored.mediaNames.Count() != count) {
        error = "its statement lists disagree (" + std::to_string(count) + " commands, " +
                std::to_string(stored.ids.Count()) + " identifiers, " +
                std::to_string(stored.states.Count()) + " states, " +
                std::to_string(stored.mediaNames.Count()) +
                " media names); a script source cannot describe that";
        return std::nullopt;
    }
    return SourceWriter(stored).Write(origin);
}

// ok only says that a source was written; inexact then tells whether compiling it again reproduces
// the input bytes.
DumpResult DumpCompiledScript(std::string_view compiled, std::string_view origin) {
    DumpResult result;
    ScriptModel stored;
    try {
        // Keeps stored markers so "$DOLLAR$" lines reach the writer as stored.
        LoadScript(compiled, stored, ParameterMarkers::kKeepStored);
    } catch (const ScriptError& e) {
        result.error = std::string("not a compiled script: ") + e.what();
        return result;
    }
    auto source = WriteScriptSource(stored, origin, result.error);
    if (!source) return result;
    result.ok = true;
    result.source = std::move(*source);

    MemorySourceFiles files;
    files.Add(kCheckName, result.source);
    Diagnostics diagnostics;
    CompileOptions options;
    // Only the round trip is checked here; the build-time checks of RunSourceChecks are left out.
    options.runSourceChecks = false;
    auto again = CompileScriptSource(kCheckName, files, diagnostics, options);
    if (!again) {
        result.inexact = "the dump does not compile again:\n" + diagnostics.Text();
    } else if (again->bytes != compiled) {
        result.inexact =
            "compiling the dump gives the same script, but not the same bytes "
            "(they differ from line " +
            std::to_string(FirstDifferentLine(again->bytes, compiled)) +
            " of the compiled script): the input is not in the form kelc writes";
    }
    return result;
}

std::optional<std::string_view> CompiledScriptOf(std::string_view file, std::string& error) {
    const auto appended = AppendedData(file);
    // When AppendedData finds no appended part, the input itself is taken for the script.
    if (!appended) return file;
    if (appended->empty()) {
        error = "a Windows program with no script appended";
        return std::nullopt;
    }
    return appended;
}

bool LooksLikeCompiledScript(std::string_view bytes) {
    std::size_t start = 0;
    // The <= lets a last line without a newline, and empty input, be looked at; empty input yields
    // one empty line and false.
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only a line that is exactly "$", after a CR ending is removed, counts.
        if (line == "$") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace kel::tools
