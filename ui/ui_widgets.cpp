/*
 * Registers text and isOn as the fields that data can set.
 */
#include "ui/ui_widgets.h"

#include "platform/registry.h"

SLING_COMPONENT(UiText) { type.Field("text", &UiText::text); }

SLING_COMPONENT(UiToggle) { type.Field("isOn", &UiToggle::isOn); }
