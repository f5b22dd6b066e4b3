// The line rules of the engine's text files: single-byte text, one item per line. When read, a
// line ends at CR LF, at a lone LF or at a lone CR, and a break after the last line adds no empty
// line; when written, every line is followed by CR LF. Portable core.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kel {

std::vector<std::string> SplitTextLines(std::string_view text);
// Every line followed by CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines);

}  // namespace kel
