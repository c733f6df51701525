#include <QDir>
#include <algorithm>

#include "platform/ZFileSystem.h"
#include "platform/ZSteam.h"
#include "platform/ZSteamKeyValues.h"

namespace {

const char KFlatpakHome[] = "/.var/app/com.valvesoftware.Steam";

struct TZRegistryFile {
  TZSteamKind Kind;
  const char* Relative;  // below the home
};

const TZRegistryFile KRegistryFiles[] = {
    {TZSteamKind::Native, "/.steam/registry.vdf"},
    {TZSteamKind::Flatpak, "/.var/app/com.valvesoftware.Steam/.steam/registry.vdf"},
    {TZSteamKind::Snap, "/snap/steam/common/.steam/registry.vdf"},
};

// Path itself or a path beneath it.
bool IsWithin(const QString& Path, const QString& Folder) {
  return Path == Folder || (Path.startsWith(Folder) && Path.at(Folder.size()) == u'/');
}

// The value of one registry file, empty when it names no folder.
QString ValueOf(const QString& Path) {
  if (!FileSystem().FileExists(Path)) return QString();
  QByteArray Bytes;
  try {
    Bytes = ReadWholeFile(Path);
  } catch (const EZFileError&) {
    return QString();  // Steam rewrites the file often: an unreadable one counts as none
  }
  const QStringList Conditions{QStringLiteral("$LINUX"), QStringLiteral("$POSIX")};
  const std::optional<QString> Value = SourceModPathFromRegistryVdf(Bytes, Conditions);
  return Value ? QString(*Value).replace(u'\\', u'/') : QString();
}

}  // namespace

QString FlatpakPathOutside(const QString& Value, const QString& Home) {
  const QString Real = QDir::cleanPath(Home);
  const QString Sandbox = Real + QString::fromLatin1(KFlatpakHome);
  if (Real.isEmpty() || Real == QStringLiteral("/") || IsWithin(Value, Sandbox)) return Value;
  // The sandbox shows its home at the user's home path; /home/<name> where the real
  // home lies elsewhere (/var/home/<name>).
  const QString Usual = QStringLiteral("/home/") + Real.section(u'/', -1);
  for (const QString& Seen : {Real, Usual})
    if (IsWithin(Value, Seen)) return Sandbox + Value.mid(Seen.size());
  return Value;
}

std::vector<TZSteamFolder> SteamSourceModFolders() {
  std::vector<TZSteamFolder> Folders;
  const QString Home = qEnvironmentVariable("HOME");
  if (Home.isEmpty()) return Folders;
  for (const TZRegistryFile& File : KRegistryFiles) {
    // A file without the value, or with an empty one, names no folder: Steam is not
    // set up there.
    QString Value = ValueOf(Home + QString::fromLatin1(File.Relative));
    if (Value.isEmpty()) continue;
    if (File.Kind == TZSteamKind::Flatpak) Value = FlatpakPathOutside(Value, Home);
    const auto Same = [&](const TZSteamFolder& Earlier) {
      return QDir::cleanPath(Earlier.SourceMods) == QDir::cleanPath(Value);
    };
    if (std::none_of(Folders.begin(), Folders.end(), Same)) Folders.push_back({File.Kind, Value});
  }
  return Folders;
}
