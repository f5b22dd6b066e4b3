// The message pump port over PeekMessage, WaitMessage and DispatchMessage of the calling thread.
#pragma once

#include "engine/platform/message_pump.h"

namespace kel {

// A top-level window carrying this window property gets the dialog keys (Tab, Shift+Tab, Enter,
// Esc, Alt+mnemonic) through IsDialogMessage before its messages are dispatched.
inline constexpr const char* kDialogKeysProperty = "KelDialogKeys";

class Win32MessagePump final : public MessagePump {
  public:
    void ProcessPending() override;
    void ProcessOne() override;
};

}  // namespace kel
