// Linked after late_base_derived.cpp (see tests/CMakeLists.txt).
#include "tests/platform/late_base.h"

#include "platform/registry.h"

using platform::test::LateBase;

SLING_COMPONENT(LateBase) { type.Field("health", &LateBase::health).Operation("Ping", &LateBase::Ping); }
