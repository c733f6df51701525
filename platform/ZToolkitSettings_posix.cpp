#include <QSettings>

#include "platform/ZToolkitSettings.h"

// Below a file that is not a folder no folder can be made, by root neither: the
// settings are neither read nor written.
void KeepToolkitSettingsAway() {
  for (const QSettings::Format Format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(Format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

bool ToolkitSettingsStoreExists() { return false; }

bool RemoveToolkitSettingsStoreIfOurs() { return false; }
