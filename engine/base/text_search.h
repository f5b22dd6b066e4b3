// Search for one pattern in texts of any size in time linear in the text and the pattern, whatever
// they hold: a text of repeated letters and a long pattern that almost matches everywhere cost no
// more than any other (Knuth-Morris-Pratt; while nothing of the pattern is matched, the scan jumps
// to the next byte that can start it). Bytes compare exactly; callers that ignore letter case
// search case-folded copies. Portable core.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

class TextSearch {
  public:
    explicit TextSearch(std::string_view pattern);

    // Where the first occurrence at or after `from` starts; npos when there is none, and always
    // for an empty pattern.
    std::size_t First(std::string_view text, std::size_t from = 0) const;
    // Where the last occurrence starts (occurrences may overlap); npos as for First.
    std::size_t Last(std::string_view text) const;

    std::size_t Size() const { return pattern_.size(); }

  private:
    std::string pattern_;
    std::string reversed_;
    // For a match of k + 1 pattern bytes that fails at the next byte: how many remain matched.
    std::vector<std::size_t> forward_;
    std::vector<std::size_t> backward_;
};

}  // namespace kel
