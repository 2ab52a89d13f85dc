// Linked before late_base.cpp (see tests/CMakeLists.txt).
#include "platform/registry.h"
#include "tests/platform/late_base.h"

using platform::test::EarlyDerived;
using platform::test::LateBase;

// Base names LateBase by type, because its own registration has not yet run.
SLING_COMPONENT(EarlyDerived) { type.Base<LateBase>().Field("speed", &EarlyDerived::speed); }
