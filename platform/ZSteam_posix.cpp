#include <QDir>

#include "platform/ZFileSystem.h"
#include "platform/ZSteam.h"
#include "platform/ZSteamKeyValues.h"

namespace {

const char* const KRegistryFiles[] = {
    "/.steam/registry.vdf",
    "/.var/app/com.valvesoftware.Steam/.steam/registry.vdf",
    "/snap/steam/common/.steam/registry.vdf",
};

}  // namespace

QString SteamSourceModInstallPath() {
  const QString Null = QStringLiteral("null");
  const QString Home = qEnvironmentVariable("HOME");
  if (Home.isEmpty()) return Null;
  const QStringList Conditions{QStringLiteral("$LINUX"), QStringLiteral("$POSIX")};
  for (const char* Relative : KRegistryFiles) {
    const QString Path = Home + QString::fromLatin1(Relative);
    if (!FileSystem().FileExists(Path)) continue;
    QByteArray Bytes;
    try {
      Bytes = ReadWholeFile(Path);
    } catch (const EZFileError&) {
      continue;  // Steam rewrites the file often: an unreadable one counts as none
    }
    const QString Value = SourceModPathFromRegistryVdf(Bytes, Conditions);
    if (Value != Null) return QString(Value).replace(u'\\', u'/');
  }
  return Null;
}
