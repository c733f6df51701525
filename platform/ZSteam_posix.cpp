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

std::optional<QString> SteamSourceModInstallPath() {
  const QString Home = qEnvironmentVariable("HOME");
  if (Home.isEmpty()) return std::nullopt;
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
    // A file without the value, or with an empty one, names no folder: Steam is not
    // set up here, and the next place may hold the Steam in use.
    const std::optional<QString> Value = SourceModPathFromRegistryVdf(Bytes, Conditions);
    if (Value && !Value->isEmpty()) return QString(*Value).replace(u'\\', u'/');
  }
  return std::nullopt;
}
