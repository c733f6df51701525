#include "platform/ZToolkitSettings.h"

// The native settings are the registry, which has no place to send them to: the
// guard removes what a dialog wrote.
void KeepToolkitSettingsAway() {}
