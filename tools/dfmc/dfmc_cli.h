// The dfmc command line: `dfmc IN [-o OUT] [--strict]`. The direction comes from the input's
// content: a binary dialog stream gives its text form, a text form gives the binary stream.
// Without -o the input is only checked. Output goes to the given streams, so tests run the
// command line without a process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kel::tools {

// `args` without the program name. Returns the process exit code: 0 on success, 1 on any error
// (with --strict, warnings count as errors).
int RunDfmc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kel::tools
