// The installation definitions' part of a run's preparation: their working lists are emptied
// together with the variable store, and the start-up pass queues every definition statement's
// enable property as "FALSE" before the first statement runs. The engine's run phases hand both
// calls on to this object. Portable core.
#pragma once

#include "engine/installer/installer_lists.h"
#include "engine/script/run_seams.h"

namespace kel {

class DefinitionRunPhases : public RunPhases {
  public:
    explicit DefinitionRunPhases(InstallerLists& lists) : lists_(lists) {}

    void ResetWorkingLists() override { lists_.Reset(); }
    void QueueCommandHeaderProperties(const ScriptModel& script) override {
        kel::QueueCommandHeaderProperties(script, lists_);
    }

  private:
    InstallerLists& lists_;
};

}  // namespace kel
