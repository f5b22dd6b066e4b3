// The linear pattern search: a table of the shapes that break such searches (self-overlapping
// patterns, a near match followed by a real one, a start position), then an exhaustive comparison
// with the plain search over every short text and pattern of a two-letter alphabet.
#include "engine/base/text_search.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kel {
namespace {

constexpr std::size_t npos = std::string_view::npos;

struct SearchCase {
    const char* label;
    std::string text, pattern;
    std::size_t from, first, last;
};

const SearchCase kSearchCases[] = {
    {"found once", "key=value", "=", 0, 3, 3},
    {"not found", "abc", "x", 0, npos, npos},
    {"empty pattern finds nothing", "abc", "", 0, npos, npos},
    {"empty text", "", "a", 0, npos, npos},
    {"pattern longer than the text", "ab", "abc", 0, npos, npos},
    {"whole text", "abc", "abc", 0, 0, 0},
    {"near match, then the match", "aaab", "aab", 0, 1, 1},
    {"self-overlapping pattern", "abababc", "ababc", 0, 2, 2},
    {"overlapping occurrences", "aaaa", "aa", 0, 0, 2},
    {"from skips an earlier one", "a=b=c", "=", 2, 3, 3},
    {"from at the end", "abc", "c", 3, npos, 2},
    {"from beyond the end", "abc", "a", 9, npos, 0},
    {"bytes above 127", "\xE9t\xE9", "\xE9", 1, 2, 2},
    {"zero bytes", std::string("a\0b\0c", 5), std::string("\0c", 2), 0, 3, 3},
};

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, FindsFirstAndLast) {
    const SearchCase& c = GetParam();
    const TextSearch search(c.pattern);
    EXPECT_EQ(search.First(c.text, c.from), c.first);
    EXPECT_EQ(search.Last(c.text), c.last);
}

INSTANTIATE_TEST_SUITE_P(Cases, Search, ::testing::ValuesIn(kSearchCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.label; *p; ++p) name += std::isalnum(*p) ? *p : '_';
    return name;
});

// Every text of up to 9 letters and every pattern of up to 5 letters from {a, b}.
TEST(TextSearch, AgreesWithThePlainSearchOnEveryShortText) {
    auto spell = [](unsigned bits, unsigned length) {
        std::string word;
        for (unsigned i = 0; i < length; ++i) word += (bits >> i) & 1 ? 'b' : 'a';
        return word;
    };
    for (unsigned patternLength = 1; patternLength <= 5; ++patternLength) {
        for (unsigned p = 0; p < (1u << patternLength); ++p) {
            const std::string pattern = spell(p, patternLength);
            const TextSearch search(pattern);
            for (unsigned textLength = 0; textLength <= 9; ++textLength) {
                for (unsigned t = 0; t < (1u << textLength); ++t) {
                    const std::string text = spell(t, textLength);
                    for (std::size_t from = 0; from < 3; ++from) {
                        const std::size_t expected =
                            from < text.size() ? text.find(pattern, from) : npos;
                        ASSERT_EQ(search.First(text, from), expected) << text << " " << pattern;
                    }
                    ASSERT_EQ(search.Last(text), text.rfind(pattern)) << text << " " << pattern;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kel
