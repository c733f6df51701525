#include "tools/ZListNames.h"

#include <QFileInfo>
#include <QSet>

#include "util/ZCodePage.h"

QString ListNameProblem(const QString& Path) {
  if (Path.contains(u'\\'))
    return QStringLiteral(
        "le nom contient une barre oblique inverse, que les listes liraient comme un "
        "séparateur de dossiers");
  if (FromAnsi(ToAnsi(Path)) != Path)
    return QStringLiteral(
        "le nom contient des caractères hors de Windows-1252, le jeu de caractères des listes");
  for (const QChar C : Path)
    if (C.unicode() < 32 || QStringView(u"<>:\"|?*").contains(C))
      return QStringLiteral(
                 "le nom contient « %1 », qu'un nom de fichier Windows ne peut pas avoir")
          .arg(C.unicode() < 32 ? QStringLiteral("un caractère de contrôle") : QString(C));
  const qsizetype Size = ToAnsi(Path).size();
  if (Size > KListPathLimit)
    return QStringLiteral("le chemin fait %1 octets ; une liste en contient au plus %2 par chemin")
        .arg(Size)
        .arg(KListPathLimit);
  // Only the whole path counts: "sub/null" and "NULL" pass.
  if (Path == u"null")
    return QStringLiteral("les listes lisent le nom « null » comme une valeur absente");
  return {};
}

const QStringList& ReservedDataNames() {
  static const QStringList KNames = {QStringLiteral("zelt_install"),
                                     QStringLiteral("zelt_uninstall"),
                                     QStringLiteral("zelt_install.ini"),
                                     QStringLiteral("zelt_uninstall.ini"),
                                     QStringLiteral("game-version.sha1"),
                                     QStringLiteral("zelt_version"),
                                     QStringLiteral("patches")};
  return KNames;
}

void TZSpellings::Add(const QString& Path) {
  QStringList& Known = FByLowerCase[Path.toLower()];
  if (!Known.contains(Path)) Known << Path;
}

QStringList TZSpellings::Clash(const QString& Path) const {
  // Looks up each leading folder, then the whole path: "a/b/c.txt" tries "a", "a/b" and
  // "a/b/c.txt". A folder is found only if it was itself given to Add.
  for (qsizetype Cut = 0; Cut >= 0;) {
    Cut = Path.indexOf(u'/', Cut + 1);
    const QStringList Known = FByLowerCase.value(Path.left(Cut < 0 ? Path.size() : Cut).toLower());
    if (Known.size() > 1) return Known.mid(0, 2);
  }
  return {};
}

std::vector<QString> PatchStems(const QStringList& Paths) {
  // The final 6 leaves room for a dash and five digits, so 233 + 6 + 8 + 8 makes exactly 255.
  constexpr qsizetype KStemLimit = KListPathLimit - 8 /* patches\ */ - 8 /* .unpatch */ - 6;
  QSet<QString> Used;
  std::vector<QString> Stems;
  for (const QString& Path : Paths) {
    QString Stem = QFileInfo(Path).completeBaseName();
    if (Stem.isEmpty()) Stem = QFileInfo(Path).fileName();  // ".cfg"
    Stem.truncate(KStemLimit);
    QString Unique = Stem;
    // "a/titles.txt" and "b/Titles.cfg" give "titles" and "Titles-2"; a number already taken is
    // skipped.
    for (int N = 2; Used.contains(Unique.toLower()); ++N) Unique = Stem + u'-' + QString::number(N);
    Used.insert(Unique.toLower());
    Stems.push_back(Unique);
  }
  return Stems;
}
