// The feature menu of a wizard page's feature tree as a Win32 popup menu at the given screen
// position, owned by the page: "install with its sub-features", "install it alone", and "the
// entire feature will be unavailable". Its captions are the engine's messages, set once they are
// loaded.
#pragma once

#include <string>

#include "engine/dialogs/dialog_ports.h"

namespace kel {

class Win32FeatureMenu final : public FeatureMenu {
  public:
    void SetCaptions(std::string withChildren, std::string alone, std::string unavailable) {
        withChildren_ = std::move(withChildren);
        alone_ = std::move(alone);
        unavailable_ = std::move(unavailable);
    }
    std::optional<FeatureMark> Choose(WindowHandle owner, int x, int y) override;

  private:
    std::string withChildren_ = "Install this feature and its sub-features";
    std::string alone_ = "Install this feature only";
    std::string unavailable_ = "Entire feature will be unavailable";
};

}  // namespace kel
