/*
 * Turns a sha1sum-style text into the digest table of the game version. A copy of the compiled
 * table with its digests cleared supplies the accepted names and their order, and an empty SHA1 in
 * it marks a file not yet listed. That mark serves both the duplicate check while reading and the
 * completeness check afterwards. Version is assigned last, so each early return leaves it alone.
 */
#include "patcher/game/ZGameManifest.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "platform/ZFileSystem.h"

namespace {

QString Where(const QString& Path) {
  return QStringLiteral("Le manifeste « %1 »").arg(QDir::toNativeSeparators(Path));
}

}  // namespace

bool ReadGameManifest(const QString& Path, TZGameVersion& Version, QString& Error) {
  QByteArray Bytes;
  try {
    Bytes = ReadWholeFile(Path);
  } catch (const EZFileError& Failure) {
    Error = Where(Path) + QStringLiteral(" est illisible : ") + Failure.Error().Text();
    return false;
  }
  // The lazy name followed by [\r ]* drops a CR and trailing blanks: "base.fgd   " gives
  // "base.fgd".
  static const QRegularExpression KLine(
      QStringLiteral("^(\\\\?)([0-9a-fA-F]{40}) [ *](.+?)[\\r ]*$"));
  TZGameVersion Found = CompiledGameVersion();
  for (TZGameVersionFile& File : Found) File.SHA1.clear();
  const QList<QByteArray> Lines = Bytes.split('\n');
  for (qsizetype Number = 1; Number <= Lines.size(); ++Number) {
    const QString Line = QString::fromUtf8(Lines[Number - 1]);
    const QString Stripped = Line.trimmed();
    if (Stripped.isEmpty() || Stripped.startsWith(u'#')) continue;
    // Matched against the raw line, so a blank before the digest is refused although Stripped no
    // longer shows it.
    const QRegularExpressionMatch Match = KLine.match(Line);
    if (!Match.hasMatch()) {
      Error = Where(Path) + QStringLiteral(
                                ", ligne %1, n'est pas de la forme "
                                "« <SHA-1 en hexadécimal>  <fichier> » : %2")
                                .arg(Number)
                                .arg(Stripped);
      return false;
    }
    QString Name = Match.captured(3);
    // Names are compared in the table's form, with single backslashes: both maps/credits.bsp and
    // the escaped maps\\credits.bsp become maps\credits.bsp.
    if (!Match.captured(1).isEmpty()) Name.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    Name.replace(u'/', u'\\');
    auto File = std::find_if(Found.begin(), Found.end(),
                             [&](const TZGameVersionFile& F) { return F.File == Name; });
    if (File == Found.end()) {
      Error = Where(Path) + QStringLiteral(
                                ", ligne %1, nomme « %2 », qui n'est pas l'un des "
                                "fichiers qui identifient le jeu")
                                .arg(Number)
                                .arg(Name);
      return false;
    }
    if (!File->SHA1.isEmpty()) {
      Error = Where(Path) + QStringLiteral(" nomme deux fois « %1 »").arg(Name);
      return false;
    }
    File->SHA1 = Match.captured(2).toLower();
  }
  // The first gap in table order is told, so an empty manifest names base.fgd.
  for (const TZGameVersionFile& File : Found) {
    if (File.SHA1.isEmpty()) {
      Error = Where(Path) + QStringLiteral(" ne donne pas l'empreinte de « %1 »").arg(File.File);
      return false;
    }
  }
  Version = Found;
  return true;
}
