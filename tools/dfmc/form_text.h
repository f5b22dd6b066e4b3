// The readable text form of a dialog file (described in FORM-FORMAT.md beside this file): the
// writer that turns a form stream into text and the parser that turns text back into the same
// stream, so that binary -> text -> binary gives the same bytes. The parser keeps the line of
// every component and property for the checks and messages of dfmc. Host tool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/dialogs/form_stream.h"
#include "tools/kelc/diagnostics.h"

namespace kel::tools {

// Where each component and property of a parsed form stands in its text: the same tree shape
// as FormComponent.
struct FormSourceLines {
    int line = 0;
    std::vector<int> propertyLines;
    std::vector<FormSourceLines> children;
};

struct ParsedForm {
    FormStream stream;
    FormSourceLines lines;
};

// The text form of a stream. Throws std::invalid_argument for a stream the text cannot hold
// (nesting beyond the stream's own limit).
std::string WriteFormText(const FormStream& stream);

// Parses the text form; syntax errors go into `diagnostics` with file and line, and the result
// is then incomplete.
ParsedForm ParseFormText(std::string_view text, const std::string& fileName,
                         Diagnostics& diagnostics);

}  // namespace kel::tools
