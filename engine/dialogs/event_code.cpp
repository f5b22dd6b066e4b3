// Event-code rules (see event_code.h).
#include "engine/dialogs/event_code.h"

#include <exception>

namespace kel {
namespace {

constexpr std::size_t kLeadLength = 4;
constexpr std::string_view kDifferent = " <> ";
constexpr std::string_view kEqual = " = ";
constexpr std::string_view kThen = ")  THEN  ";
constexpr std::string_view kAssign = " := ";
constexpr std::string_view kEnd = ";";

// Takes the text before `delimiter` out of `rest`, with the delimiter; none when it is absent.
std::optional<std::string> TakeBefore(std::string_view& rest, std::string_view delimiter) {
    const std::size_t at = rest.find(delimiter);
    if (at == std::string_view::npos) return std::nullopt;
    std::string part(rest.substr(0, at));
    rest.remove_prefix(at + delimiter.size());
    return part;
}

// A value naming "Component.Property" reads that property when it exists; otherwise, and on any
// error while reading, the value stays as written.
std::string Resolve(const std::string& value, EventCodeProperties& properties) {
    const std::size_t dot = value.find('.');
    if (dot == std::string::npos) return value;
    try {
        const auto text = properties.ReadProperty(std::string_view(value).substr(0, dot),
                                                  std::string_view(value).substr(dot + 1));
        return text ? *text : value;
    } catch (const std::exception&) {
        return value;
    }
}

void Apply(const EventRule& rule, EventCodeProperties& properties) {
    const std::string compareValue = Resolve(rule.compareValue, properties);
    std::string current;
    try {
        current = properties.ReadProperty(rule.sourceComponent, rule.sourceProperty).value_or("");
    } catch (const std::exception&) {
        current.clear();
    }
    if ((current == compareValue) == rule.whenDifferent) return;
    try {
        properties.WriteProperty(rule.targetComponent, rule.targetProperty,
                                 Resolve(rule.newValue, properties));
    } catch (const std::exception&) {
        // A value the property does not take leaves it as it was.
    }
}

}  // namespace

std::optional<EventRule> ParseEventRule(std::string_view line) {
    // Files written on Windows keep their CR when split at LF only.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() < kLeadLength) return std::nullopt;
    std::string_view rest = line.substr(kLeadLength);
    EventRule rule;
    rule.whenDifferent = rest.find(kDifferent) != std::string_view::npos;
    const std::string_view comparison = rule.whenDifferent ? kDifferent : kEqual;
    auto a = TakeBefore(rest, ".");
    auto b = a ? TakeBefore(rest, comparison) : std::nullopt;
    auto c = b ? TakeBefore(rest, kThen) : std::nullopt;
    auto x = c ? TakeBefore(rest, ".") : std::nullopt;
    auto y = x ? TakeBefore(rest, kAssign) : std::nullopt;
    auto z = y ? TakeBefore(rest, kEnd) : std::nullopt;
    if (!z) return std::nullopt;
    rule.sourceComponent = std::move(*a);
    rule.sourceProperty = std::move(*b);
    rule.compareValue = std::move(*c);
    rule.targetComponent = std::move(*x);
    rule.targetProperty = std::move(*y);
    rule.newValue = std::move(*z);
    return rule;
}

void EventCodeRunner::Run(const std::vector<std::string>& lines, EventCodeProperties& properties) {
    if (running_) {
        passRequested_ = true;
        return;
    }
    running_ = true;
    int passes = 0;
    try {
        do {
            passRequested_ = false;
            ++passes;
            for (const std::string& line : lines) {
                if (const auto rule = ParseEventRule(line)) Apply(*rule, properties);
            }
        } while (passRequested_ && passes < kMaxEventCodePasses);
    } catch (...) {
        running_ = false;
        throw;
    }
    running_ = false;
    passRequested_ = false;
    lastPasses_ = passes;
}

}  // namespace kel
