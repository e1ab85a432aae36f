// The player library's allocations always go to the system (no failures
// are injected outside the headless backend).
#include "platform/posix/allocation_gate.h"

bool AllocationAllowed(AllocationKind) { return true; }
