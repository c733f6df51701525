#include "platform/ZToolkitSettings.h"

#include <QSettings>

namespace {

// Where Qt's file dialog keeps its settings.
const char* const KOrganization = "QtProject";
const char* const KGroup = "FileDialog";

bool DialogSettingsThere() {
  const QSettings Settings(QSettings::UserScope, QString::fromLatin1(KOrganization));
  return Settings.childGroups().contains(QString::fromLatin1(KGroup));
}

}  // namespace

TZToolkitSettingsGuard::TZToolkitSettingsGuard() : FWasThere(DialogSettingsThere()) {}

TZToolkitSettingsGuard::~TZToolkitSettingsGuard() {
  if (RemoveToolkitSettingsStoreIfOurs()) return;  // an empty key is something written too
  if (FWasThere || !DialogSettingsThere()) return;
  QSettings Settings(QSettings::UserScope, QString::fromLatin1(KOrganization));
  Settings.remove(QString::fromLatin1(KGroup));
}
