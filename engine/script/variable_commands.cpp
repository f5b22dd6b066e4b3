// Handlers of "Set Variable", "Evaluate Expression" and "Mathematics" (see variable_commands.h).
#include "engine/script/variable_commands.h"

#include <limits>

#include "engine/base/ansi_text.h"
#include "engine/base/text_rules.h"
#include "engine/script/command_table.h"
#include "engine/script/validation.h"
#include "engine/vars/expression_evaluator.h"
#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// The range handed to the progress dialog; PROGRESS is passed as a position inside it.
constexpr int kProgressMinimum = 0;
constexpr int kProgressMaximum = 100;
// Compared with `==`, so it is case-sensitive: only the exact text "TRUE" after the marker turns
// remembering on, and "true" does not.
constexpr std::string_view kRememberTrue = "TRUE";
constexpr std::int32_t kRandomStateModulus = 32767;

// Scans the list linearly and keeps the first spelling and position of a name, so marking "Dir"
// after "DIR" adds nothing.
void RememberVariable(const std::string& name) {
    std::vector<std::string>& remembered = RememberedVariables();
    for (const std::string& known : remembered)
        if (EqualsIgnoreCase(known, name)) return;
    remembered.push_back(name);
}

// Parameters: 1 name, optionally followed by the remember marker and flag (raw); 2 value
// (localized, then expanded).
void SetVariableCommand(CommandContext& context) {
    // The value is localized and expanded before this statement stores anything, so any variables
    // it names give their values from before the assignment.
    const std::string value = ExpandVariables(context.Localized(2, 1));
    std::string name = context.Raw(1);
    bool remember = false;
    // Everything from the marker on is cut off the name. The flag counts only when the rest after
    // the marker is exactly "TRUE"; any other text removes the marker but leaves remember false.
    if (const std::size_t at = name.find(kRememberMarker); at != std::string::npos) {
        remember = std::string_view(name).substr(at + kRememberMarker.size()) == kRememberTrue;
        name.resize(at);
    }
    // A name written as a variable reference is reduced to the bare name; when stripping yields
    // nothing, the name stays as written.
    if (std::string stripped = StripVariableReference(name); !stripped.empty())
        name = std::move(stripped);

    // Stored before the special names are checked, so the GetVariable reads below already see the
    // new value.
    context.SetResult(name, value);
    // An empty name is never added to the remembered list.
    if (remember && !name.empty()) RememberVariable(name);
    // Setting ABORT also copies the same value into the cancelled variable.
    if (EqualsIgnoreCase(name, predefined::kAbort))
        SetVariable(predefined::kIsCancelled, value, kSetVariableTrickleReason);
    if (EqualsIgnoreCase(name, predefined::kProgress) ||
        EqualsIgnoreCase(name, predefined::kProgressText)) {
        // The position is read even when no dialog shows it: a PROGRESS that is no integer is
        // the script's error either way.
        const int position = IntegerOrError(GetVariable(predefined::kProgress));
        // Both PROGRESS and PROGRESS_TEXT refresh with the current text and position together,
        // whichever of them was just set; cancel is not reported from here.
        context.Run().seams.dialogs.RefreshProgress(GetVariable(predefined::kProgressText),
                                                    /*reportCancel=*/false, kProgressMinimum,
                                                    kProgressMaximum, position);
    }
}

// Parameters: 1 expression; 2 result variable (raw).
void EvaluateExpressionCommand(CommandContext& context) {
    // Created before the expression is expanded, so an expression may name its own result.
    const std::string variable = context.Raw(2);
    context.CreateResult(variable);
    // The expression is expanded with quoting and then evaluated; whatever text the evaluator
    // returns is stored.
    context.SetResult(variable, EvaluateExpression(ExpandVariablesQuoted(context.Raw(1))));
}

// Parameters: 1 operand A; 2 operand B; 3 operation code (raw); 4 result variable (raw).
void MathematicsCommand(CommandContext& context) {
    const std::string variable = context.Raw(4);
    // Created even when the operation code does not parse, so the variable then exists and is set
    // to empty text below.
    context.CreateResult(variable);
    std::string result;
    if (const auto code = ParseInt64(context.Raw(3))) {
        // Only codes 0 to 9 and 13 read B; for all others operand 2 is never expanded and "0"
        // stands in. This test must match the one in ComputeMathematics.
        const bool readsB = (*code >= 0 && *code <= 9) || *code == 13;
        const std::string a = context.Expanded(1);
        const std::string b = readsB ? context.Expanded(2) : std::string("0");
        result = ComputeMathematics(*code, a, b, MathematicsRandom());
    }
    if (!variable.empty()) context.SetResult(variable, result);
}

// Wrapping arithmetic is done on the unsigned bit pattern, where overflow is defined, and
// converted back to signed afterwards.
std::uint64_t Bits(std::int64_t v) { return static_cast<std::uint64_t>(v); }
std::int64_t Signed(std::uint64_t v) { return static_cast<std::int64_t>(v); }
std::int32_t Low32(std::int64_t v) {
    // Keeps the low 32 bits as a signed value, e.g. 4294967301 gives 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bits(v)));
}

// The remainder with the sign of the dividend, defined for every pair with b != 0.
std::int64_t Remainder(std::int64_t a, std::int64_t b) { return b == -1 ? 0 : a % b; }

// Yields nothing for division or remainder by zero and for unknown codes; codes 11 and 12 are
// handled by the caller and land in default if passed here.
std::optional<std::int64_t> Compute(std::int64_t code, std::int64_t a, std::int64_t b,
                                    MathematicsGenerator& generator) {
    switch (code) {
        case 0:
            return Signed(Bits(a) + Bits(b));
        case 1:
            return Signed(Bits(a) - Bits(b));
        case 2:
            return Signed(Bits(a) * Bits(b));
        case 3:
            if (b == 0) return std::nullopt;
            if (b == -1) return Signed(0 - Bits(a));  // the one overflowing quotient wraps
            return a / b;
        case 4:
            if (b == 0) return std::nullopt;
            return Remainder(a, b);
        case 5:
            return a & b;
        case 6:
            return a | b;
        case 7:
            return a ^ b;
        case 8:
            // Any count outside 0 to 63, negative ones included, gives 0; 1 shifted by 63 gives
            // the smallest 64-bit value.
            return (b >= 0 && b < 64) ? Signed(Bits(a) << b) : 0;
        case 9:
            return (b >= 0 && b < 64) ? Signed(Bits(a) >> b) : 0;
        case 10:
            return ~a;
        case 13:
            // Code 13 loads the generator's multiplier and increment from the low 32 bits of A and
            // B, and returns A + B exactly as code 0 would.
            generator.multiplier = Low32(a);
            generator.increment = Low32(b);
            return Signed(Bits(a) + Bits(b));
        case 14:
            // Code 14 seeds the state from the low 32 bits of A and returns that seed.
            generator.state = Low32(a);
            return generator.state;
        case 15: {
            // The generator moves on even when the result is lost to a division by zero.
            const std::uint32_t product = static_cast<std::uint32_t>(generator.multiplier) *
                                              static_cast<std::uint32_t>(generator.state) +
                                          static_cast<std::uint32_t>(generator.increment);
            // The 32-bit product wraps modulo 2^32 before being read as signed. With multiplier 1,
            // increment 1 and state 0: product 1, x 1, and the new state is 1.
            const std::int32_t x = static_cast<std::int32_t>(product);
            // The `%` keeps x's sign, so the state can be negative.
            generator.state = x % kRandomStateModulus;
            if (a == 0) return std::nullopt;
            // A is the divisor: with x 1 and A 6 the result is 1; a negative x gives a negative
            // result.
            return Remainder(x, a);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::vector<std::string>& RememberedVariables() {
    // A function-local static: one list for the whole engine, created on first use and kept for
    // the rest of the run.
    static std::vector<std::string> remembered;
    return remembered;
}

MathematicsGenerator& MathematicsRandom() {
    // One generator per engine; all fields stay zero until code 13 or 14 sets them.
    static MathematicsGenerator generator;
    return generator;
}

std::string ComputeMathematics(std::int64_t code, std::string_view a, std::string_view b,
                               MathematicsGenerator& generator) {
    // Code 11 reads the first byte of the raw text, without parsing it, as 0 to 255, so "A" gives
    // "65".
    if (code == 11) {
        if (a.empty()) return {};
        return std::to_string(static_cast<unsigned char>(a.front()));
    }
    const auto valueA = ParseInt64(a);
    // Every other code needs A as an integer; text that does not parse gives empty text.
    if (!valueA) return {};
    // Code 12 keeps the low 8 bits of A: 321 gives 65, i.e. "A".
    if (code == 12) return std::string(1, static_cast<char>(Bits(*valueA) & 0xFF));
    const bool readsB = (code >= 0 && code <= 9) || code == 13;
    std::int64_t valueB = 0;
    if (readsB) {
        const auto parsed = ParseInt64(b);
        // A B that fails to parse only matters for the codes that read B.
        if (!parsed) return {};
        valueB = *parsed;
    }
    const auto result = Compute(code, *valueA, valueB, generator);
    // No result becomes empty text, which is what the command stores.
    return result ? std::to_string(*result) : std::string();
}

void RegisterVariableCommands(CommandTable& table) {
    // Binds each command name to its handler.
    table.Add(kSetVariable, SetVariableCommand);
    table.Add(kEvaluateExpression, EvaluateExpressionCommand);
    table.Add(kMathematics, MathematicsCommand);
}

}  // namespace kel
