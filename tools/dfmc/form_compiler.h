// The two directions of dfmc as functions, for its command line and for kelpack: a dialog's text
// form compiled (after the author's checks) into the binary stream with its resource header,
// and a binary stream turned into the text form. Host tool.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/kelc/diagnostics.h"

namespace kel::tools {

// A binary stream starts with the resource header's 0xFF or with "TPF0"; anything else is taken
// for the text form.
bool IsBinaryForm(std::string_view bytes);

// The binary stream of a text form, or none with the errors in `diagnostics` (warnings may be
// there either way).
std::optional<std::string> CompileFormText(std::string_view text, const std::string& fileName,
                                           Diagnostics& diagnostics);

// The text form of a binary stream; none with an error (file and offset) in `diagnostics`.
std::optional<std::string> DecompileForm(std::string_view bytes, const std::string& fileName,
                                         Diagnostics& diagnostics);

}  // namespace kel::tools
