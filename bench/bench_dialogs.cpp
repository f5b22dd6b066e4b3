// The preparation pass of a wizard page on the host core: 60 controls of the common classes, each
// bound to a variable and with a caption that names one, prepared as every showing does.
#include <benchmark/benchmark.h>

#include "engine/dialogs/control_bindings.h"
#include "engine/dialogs/pool_template.h"
#include "engine/vars/variables.h"

namespace {

// Sixty controls over the six classes below, picked by index modulo 6, so each class gets ten
// controls; control 7, for example, is a TEdit.
constexpr int kControls = 60;
const char* const kClasses[] = {"TLabel",      "TEdit",    "TButton",
                                "TRzCheckBox", "TListBox", "TComboBox"};

kel::DialogFormModel Page() {
    kel::FormStream stream;
    stream.root.className = "TPoolTemplate";
    stream.root.name = "frmBench";
    for (int i = 0; i < kControls; ++i) {
        kel::FormComponent control;
        control.className = kClasses[i % 6];
        control.name = "Control" + std::to_string(i);
        kel::FormValue items = kel::MakeValue(kel::ValueKind::kList);
        // Each list holds one item that names a variable, so list items are expanded as well as
        // captions.
        for (const char* item : {"One", "Two", "$EXTRA$"})
            items.items.push_back(kel::MakeBytes(kel::ValueKind::kString, item));
        control.properties = {
            {"Caption",
             kel::MakeBytes(kel::ValueKind::kString, "Item $V" + std::to_string(i) + "$")},
            {"Hint", kel::MakeBytes(kel::ValueKind::kString, "V" + std::to_string(i))},
            {"Items.Strings", items}};
        stream.root.children.push_back(control);
    }
    return kel::DialogFormModel::FromStream(stream, "bench.dfm");
}

void PreparationPass(benchmark::State& state) {
    // Every V0 to V59 is set to "Two", one of each list's own items, and EXTRA to "Three", before
    // timing starts, so each pass expands the same values.
    for (int i = 0; i < kControls; ++i) kel::SetVariable("V" + std::to_string(i), "Two", "bench");
    kel::SetVariable("EXTRA", "Three", "bench");
    kel::DialogServices services;
    kel::TPoolTemplate form(Page(), "bench.dfm", {}, services);
    kel::TextTemplates templates;
    kel::PreparationContext context;
    context.templates = &templates;
    // Captions such as "Item $V7$" reach the variable store through this hook.
    context.text.expand = [](std::string_view text) { return kel::ExpandVariables(text); };
    for (auto _ : state) {
        // Each pass is paired with ReleaseControls, so the next iteration prepares the form again,
        // as a new showing would.
        kel::PrepareControls(form, context);
        kel::ReleaseControls(form);
    }
}
BENCHMARK(PreparationPass)->Unit(benchmark::kMicrosecond);

}  // namespace
