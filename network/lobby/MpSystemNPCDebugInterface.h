#pragma once
// Writes the punch-through client's notes to the log, each after the name it
// was made with, so that several clients' notes can be told apart.
#include "NatPunchthrough.h"

class MpSystemNPCDebugInterface : public NatPunchthroughDebugInterface
{
  public:
    // Null or "": the notes go out as they are.
    explicit MpSystemNPCDebugInterface(const char* name);
    ~MpSystemNPCDebugInterface() override;
    MpSystemNPCDebugInterface(const MpSystemNPCDebugInterface&) = delete;
    MpSystemNPCDebugInterface& operator=(const MpSystemNPCDebugInterface&) = delete;

    void OnClientMessage(const char* message) override;

  private:
    char* m_prefix; // the name and " > ", or null
};
