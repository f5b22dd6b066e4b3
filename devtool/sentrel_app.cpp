// The application object (see sentrel_app.h).
#include "devtool/sentrel_app.h"

#include <commctrl.h>

#include "devtool/command_line.h"
#include "devtool/sentrel_dlg.h"
#include "winsupport/text_conversion.h"

namespace quarrow {

int CSentrelApp::Run(const wchar_t* commandLine) {
    // The common control classes, which include the tree view the dialog uses, are registered
    // before the dialog is created.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    // A null command line is treated as empty. Run returns 0 whatever the dialog's result.
    const std::string line = kel::WideToUtf8(commandLine != nullptr ? commandLine : L"");
    const QuarrowOptions options = ParseOptions(CommandLineTail(line));

    CSentrelDlg dialog(instance_, options.traceMode);
    dialog.DoModal();
    return 0;
}

}  // namespace quarrow
