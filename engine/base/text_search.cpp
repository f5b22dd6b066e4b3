// Linear pattern search (see text_search.h).
#include "engine/base/text_search.h"

#include <cstring>

namespace kel {
namespace {

// fallback[i]: the length of the longest proper prefix of pattern[0..i] that also ends it.
std::vector<std::size_t> Fallbacks(std::string_view pattern) {
    // Entry 0 is always 0. For "abab", the loop gives 0, 0, 1, 2.
    std::vector<std::size_t> fallback(pattern.size(), 0);
    std::size_t k = 0;
    for (std::size_t i = 1; i < pattern.size(); ++i) {
        while (k > 0 && pattern[i] != pattern[k]) k = fallback[k - 1];
        if (pattern[i] == pattern[k]) ++k;
        fallback[i] = k;
    }
    return fallback;
}

}  // namespace

// The members are initialised in declaration order, so pattern_ and reversed_ are filled before
// Fallbacks reads them. backward_ is the same table built over the reversed pattern and serves
// Last.
TextSearch::TextSearch(std::string_view pattern)
    : pattern_(pattern),
      reversed_(pattern.rbegin(), pattern.rend()),
      forward_(Fallbacks(pattern_)),
      backward_(Fallbacks(reversed_)) {}

std::size_t TextSearch::First(std::string_view text, std::size_t from) const {
    const std::size_t m = pattern_.size();
    const std::size_t n = text.size();
    if (m == 0 || from >= n) return std::string_view::npos;
    // matched is how many pattern bytes end just before text position i.
    std::size_t matched = 0;
    std::size_t i = from;
    while (i < n) {
        if (matched == 0) {
            // With nothing matched, memchr jumps straight to the next byte that equals the
            // pattern's first byte, and that byte counts as matched.
            const void* hit = std::memchr(text.data() + i, pattern_[0], n - i);
            if (hit == nullptr) return std::string_view::npos;
            i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) + 1;
            matched = 1;
        } else if (text[i] == pattern_[matched]) {
            ++i;
            ++matched;
        } else {
            // The text position stays where it is and continue tests the same byte against the
            // shorter match. If matched drops to 0, memchr restarts at that byte. Example: for
            // pattern "ab" in "aab", the 'a' at 1 fails against 'b', matched falls to 0, and
            // memchr finds that same 'a', giving 1.
            matched = forward_[matched - 1];
            continue;
        }
        if (matched == m) return i - m;
    }
    return std::string_view::npos;
}

// Last scans from the end against the reversed pattern, so i counts the bytes not yet consumed.
// When the whole pattern is matched, i is where the occurrence starts. For "ab" in "abab", 'b' at
// 3 and 'a' at 2 match, giving 2.
std::size_t TextSearch::Last(std::string_view text) const {
    const std::size_t m = reversed_.size();
    if (m == 0) return std::string_view::npos;
    std::size_t matched = 0;
    std::size_t i = text.size();
    while (i > 0) {
        if (text[i - 1] == reversed_[matched]) {
            --i;
            if (++matched == m) return i;
        } else if (matched == 0) {
            --i;
        } else {
            matched = backward_[matched - 1];
        }
    }
    return std::string_view::npos;
}

}  // namespace kel
