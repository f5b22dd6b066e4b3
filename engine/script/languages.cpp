// Language names and ids (see languages.h).
#include "engine/script/languages.h"

#include "engine/base/ansi_text.h"

namespace kel {
namespace {

// Pairs a numeric language id with the display name that LanguageName returns and LanguageId
// accepts.
struct Language {
    unsigned lcid;
    const char* name;
};

// Both lookups scan this table from the top and stop at the first match, so each id and each name
// appears once.
constexpr Language kLanguages[] = {
    {1025, "Arabic"},
    {1027, "Catalan"},
    {1028, "Chinese (Taiwan)"},
    {2052, "Chinese (PRC)"},
    {1029, "Czech"},
    {1030, "Danish"},
    {1031, "German"},
    {1032, "Greek"},
    {1033, "English"},
    {3082, "Spanish"},
    {1061, "Estonian"},
    {1035, "Finnish"},
    {1036, "French"},
    {1037, "Hebrew"},
    {1038, "Hungarian"},
    {1040, "Italian"},
    {1041, "Japanese"},
    {1042, "Korean"},
    {1063, "Lithuanian"},
    {1062, "Latvian"},
    {1043, "Dutch"},
    {1044, "Norwegian"},
    {1045, "Polish"},
    {1046, "Portugese (Brazil)"},
    {2070, "Portugese (Portugal)"},
    {1048, "Romanian"},
    {1049, "Russian"},
    {1050, "Croatian"},
    {1051, "Slovak"},
    {1053, "Swedish"},
    {1054, "Thai"},
    {1055, "Turkish"},
    {1060, "Slovenian"},
    {1066, "Vietnamese"},
    {1069, "Basque"},
};

// Returns null for any id that is not listed, which lets LanguageName try its fallbacks.
const char* NameInTable(unsigned lcid) {
    for (const Language& language : kLanguages) {
        if (language.lcid == lcid) return language.name;
    }
    return nullptr;
}

}  // namespace

// Names compare ignoring case, so "german" gives "1031"; an empty or unlisted name falls back to
// "1033", the English entry.
std::string LanguageId(std::string_view name) {
    for (const Language& language : kLanguages) {
        if (EqualsIgnoreCase(name, language.name)) return std::to_string(language.lcid);
    }
    return "1033";
}

// A listed id returns its own name; otherwise the caller's lookup supplies an English name, which
// is mapped back through this table.
std::string LanguageName(unsigned lcid, const EnglishNameLookup& englishNameOf) {
    if (const char* name = NameInTable(lcid)) return name;
    const std::string english = englishNameOf ? englishNameOf(lcid) : std::string();
    const std::string mapped = LanguageId(english);
    // For example, an unlisted id whose English name is "German" maps to 1031 and returns
    // "German".
    if (mapped != "1033") return NameInTable(static_cast<unsigned>(std::stoul(mapped)));
    // Only English or no match is left here, and both map to 1033, so the result is always
    // "English", including when no lookup is given.
    return NameInTable(
        static_cast<unsigned>(std::stoul(LanguageId(english.empty() ? "English" : english))));
}

}  // namespace kel
