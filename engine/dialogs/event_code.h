// A dialog's event code: the rules of its ".kelf" file, one a line, that set a control property
// from other control properties after every change. Portable core; the form layer reaches the
// controls through EventCodeProperties.
//
// A rule reads, after four lead characters that are not interpreted ("IF ("):
//   A.B = C)  THEN  X.Y := Z;      or with " <> " in place of " = "
// and sets property Y of component X to Z when property B of component A equals C (or differs
// from it). C and Z name another component's property when they hold a "." and that property
// exists; otherwise they are literal. Texts compare exactly. A line that lacks any of the
// delimiters does nothing.
//
// Writing a property can fire a control's change handler, which runs the event code again. The
// runner does not recurse: a run requested while one is going on asks the running one for
// another pass, and the passes are bounded, so rules that set each other in a loop end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

struct EventRule {
    std::string sourceComponent;  // A
    std::string sourceProperty;   // B
    bool whenDifferent = false;   // operator " <> "
    std::string compareValue;     // C
    std::string targetComponent;  // X
    std::string targetProperty;   // Y
    std::string newValue;         // Z
    bool operator==(const EventRule&) const = default;
};

// The rule of one line; none when the line does not have the rule's form.
std::optional<EventRule> ParseEventRule(std::string_view line);

// The dialog's components as the rules see them: looked up by name among the components the
// form owns (not the form itself), names compared ignoring case, values as property texts.
class EventCodeProperties {
  public:
    virtual ~EventCodeProperties() = default;
    // None when the component or the property does not exist.
    virtual std::optional<std::string> ReadProperty(std::string_view component,
                                                    std::string_view property) = 0;
    // A missing component or property, or a value the property does not take, changes nothing.
    virtual void WriteProperty(std::string_view component, std::string_view property,
                               const std::string& text) = 0;
};

// Passes one run may take when rules keep firing each other's change handlers.
inline constexpr int kMaxEventCodePasses = 8;

// One per dialog: it keeps the re-entrancy state of that dialog's runs.
class EventCodeRunner {
  public:
    // Evaluates every line in order; each rule sees the effects of those before it.
    void Run(const std::vector<std::string>& lines, EventCodeProperties& properties);
    // Whether a run is going on (a nested call only asks for another pass).
    bool Running() const { return running_; }
    // Passes the last outermost run took.
    int LastPasses() const { return lastPasses_; }

  private:
    bool running_ = false;
    bool passRequested_ = false;
    int lastPasses_ = 0;
};

}  // namespace kel
