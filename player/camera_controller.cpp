#include "player/camera_controller.h"

#include "platform/registry.h"

SLING_COMPONENT(CameraController) { type.Field("followObject", &CameraController::followObject); }
