// dfmc's two directions (see form_compiler.h).
#include "tools/dfmc/form_compiler.h"

#include <span>
#include <stdexcept>

#include "engine/dialogs/form_stream.h"
#include "tools/dfmc/form_checks.h"
#include "tools/dfmc/form_text.h"

namespace kel::tools {
namespace {

// A view over the same characters without a copy; `text` must outlive the returned span.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// For input shorter than four bytes, substr just returns what is there, so empty or tiny input is
// taken for the text form.
bool IsBinaryForm(std::string_view bytes) {
    return (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0xFF) ||
           bytes.substr(0, 4) == "TPF0";
}

std::optional<std::string> CompileFormText(std::string_view text, const std::string& fileName,
                                           Diagnostics& diagnostics) {
    // The error checks below compare against the state before this call, so a Diagnostics that is
    // shared across several files is judged by this call's own additions.
    const bool hadErrors = diagnostics.HasErrors();
    ParsedForm form = ParseFormText(text, fileName, diagnostics);
    if (diagnostics.HasErrors() && !hadErrors) return std::nullopt;
    // The author's checks run only on a parse that added no errors, since a broken parse may leave
    // a partial tree.
    CheckForm(form, fileName, diagnostics);
    if (diagnostics.HasErrors() && !hadErrors) return std::nullopt;
    // WriteFormStream reports a value it cannot encode by throwing invalid_argument. The error is
    // placed at the root's line because no finer position is known.
    try {
        const auto bytes = WriteFormStream(form.stream);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::invalid_argument& error) {
        diagnostics.Error({fileName, form.lines.line}, error.what());
        return std::nullopt;
    }
}

std::optional<std::string> DecompileForm(std::string_view bytes, const std::string& fileName,
                                         Diagnostics& diagnostics) {
    try {
        const FormStream stream =
            ReadFormStream(AsBytes(bytes), fileName, FormHeaderRule::kDetect, true);
        return WriteFormText(stream);
    } catch (const FormStreamError& error) {
        diagnostics.Error({fileName, 0},
                          "offset " + std::to_string(error.Offset()) + ": " + error.Reason());
        return std::nullopt;
    }
}

}  // namespace kel::tools
