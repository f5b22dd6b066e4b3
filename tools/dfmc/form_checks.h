// What dfmc tells a dialog's author before the engine sees the file. The engine creates only
// the registered control classes and skips unknown properties without a word, so dfmc names
// them here with file and line:
//   error    a control class outside the registered list; two components of one name; a Tag
//            or Hint of the wrong kind
//   warning  a property the form layer does not know (the engine skips it); a page without a
//            control that ends it (Tag 1 next, 2 back, 3 cancel or 5 custom on a clickable
//            control), which only the window's close command could then leave
// Host tool.
#pragma once

#include <string>

#include "tools/dfmc/form_text.h"
#include "tools/kelc/diagnostics.h"

namespace kel::tools {

void CheckForm(const ParsedForm& form, const std::string& fileName, Diagnostics& diagnostics);

}  // namespace kel::tools
