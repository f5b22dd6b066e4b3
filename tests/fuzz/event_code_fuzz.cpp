// Fuzz target: event-code lines from arbitrary bytes run against a small dialog whose every
// change fires its change handler, which runs the event code again (as the controls do). A run
// must end within its bounded passes and leave the runner idle; a hang, a crash or a sanitizer
// report is a fault.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/ansi_text.h"
#include "engine/dialogs/event_code.h"

namespace {

class FuzzDialog : public kel::EventCodeProperties {
  public:
    std::map<std::string, std::string> values = {
        {"A.B", "True"}, {"A.C", ""}, {"X.Y", "1"}, {"X.Z", "False"}, {"EDIT1.TEXT", "a.b"}};
    kel::EventCodeRunner* runner = nullptr;
    const std::vector<std::string>* lines = nullptr;

    std::optional<std::string> ReadProperty(std::string_view component,
                                            std::string_view property) override {
        const auto found = values.find(Key(component, property));
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    void WriteProperty(std::string_view component, std::string_view property,
                       const std::string& text) override {
        const auto found = values.find(Key(component, property));
        if (found == values.end() || found->second == text) return;
        found->second = text.substr(0, 64);
        runner->Run(*lines, *this);
    }

  private:
    static std::string Key(std::string_view component, std::string_view property) {
        return kel::UpperCase(component) + "." + kel::UpperCase(property);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size() && lines.size() < 64) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    kel::EventCodeRunner runner;
    FuzzDialog dialog;
    dialog.runner = &runner;
    dialog.lines = &lines;
    runner.Run(lines, dialog);
    if (runner.Running() || runner.LastPasses() < 1 ||
        runner.LastPasses() > kel::kMaxEventCodePasses) {
        std::abort();
    }
    return 0;
}
