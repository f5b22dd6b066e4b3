// The commands that compute a value into a variable: "Set Variable", "Evaluate Expression" and
// "Mathematics", with the engine-wide lists they keep (the remembered variables, the pseudo-random
// generator of "Mathematics"). Portable core; relies on the variable store, the expression
// evaluator and the dialog seam for the immediate progress refresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

class CommandTable;

inline constexpr const char* kSetVariable = "Set Variable";
inline constexpr const char* kEvaluateExpression = "Evaluate Expression";
inline constexpr const char* kMathematics = "Mathematics";
// The reason of the copy of ABORT into QORV_IsCancelled.
inline constexpr std::string_view kSetVariableTrickleReason = "Set Variable Tricke";

// The names that "Set Variable" marked to be remembered, in the order first marked, each once
// (compared ignoring case). The instance data saves them at the end of the run.
std::vector<std::string>& RememberedVariables();

// The generator of "Mathematics" codes 13 to 15: engine-wide, all zero at start. Tests set it.
struct MathematicsGenerator {
    std::int32_t multiplier = 0;
    std::int32_t increment = 0;
    std::int32_t state = 0;
};
MathematicsGenerator& MathematicsRandom();

// One "Mathematics" operation on the texts as the command reads them (a and b expanded; for code
// 11, `a` is the text whose first character counts). Signed 64-bit arithmetic that wraps on
// overflow (the quotient of the smallest value by -1 is that value again).
// Empty when an operand is not an integer, on division or remainder by zero (code 15 with A = 0
// still moves the generator on) and for an empty text with code 11.
// What the command leaves open:
//  codes outside 0 to 15 (the script compiler never writes them): empty, so a script sees that
//    nothing was computed rather than a plausible number;
//  shift counts (codes 8 and 9) outside 0 to 127: 0, like the counts 64 to 127, as if every bit
//    had been shifted out; a negative count shifts nothing the other way.
// Code 12 of a multiple of 256 gives the one character with code 0.
std::string ComputeMathematics(std::int64_t code, std::string_view a, std::string_view b,
                               MathematicsGenerator& generator);

void RegisterVariableCommands(CommandTable& table);

}  // namespace kel
