#include "tools/ZListWriter.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "patcher/text/ZListFormat.h"
#include "patcher/text/ZTextPatcher.h"

namespace {

// The lists' text for a missing value; added and deleted files have no patch, so three of their
// fields hold it.
const QString KNull = QStringLiteral("null");

// In a "$P" entry FileSHA1 is the digest before the patch and FilePatchedSHA1 the one after. The
// digests are all plain strings, so swapped arguments would still compile.
TZTPFileHeader Entry(const char16_t* Tag, const QString& File, const QString& PatchFile,
                     const QString& FileSHA1, const QString& PatchFileSHA1,
                     const QString& FilePatchedSHA1) {
  TZTPFileHeader Result;
  AssignListText(Result.Tag, QString::fromUtf16(Tag));
  AssignListText(Result.FFile, File);
  AssignListText(Result.PatchFile, PatchFile);
  AssignListText(Result.FileSHA1, FileSHA1);
  AssignListText(Result.PatchFileSHA1, PatchFileSHA1);
  AssignListText(Result.FilePatchedSHA1, FilePatchedSHA1);
  return Result;
}

template <typename T>
void SortByPath(std::vector<T>& Files) {
  // Compares UTF-16 code units, so the order does not depend on the locale and capitals come
  // before small letters.
  std::sort(Files.begin(), Files.end(), [](const T& A, const T& B) { return A.Path < B.Path; });
}

}  // namespace

TZTPFileHeaderArr InstallEntries(std::vector<TZAddedFile> Added,
                                 std::vector<TZPatchedFile> Patched) {
  // The vectors came in by value, so the caller's order is unchanged.
  SortByPath(Added);
  SortByPath(Patched);
  TZTPFileHeaderArr Entries;
  for (const TZAddedFile& File : Added)
    Entries.append(Entry(u"$A", File.Path, KNull, File.SHA1, KNull, KNull));
  for (const TZPatchedFile& File : Patched)
    Entries.append(Entry(u"$P", File.Path, File.PatchFile, File.OriginalSHA1, File.PatchSHA1,
                         File.TranslatedSHA1));
  return Entries;
}

TZTPFileHeaderArr UninstallEntries(std::vector<TZAddedFile> Added,
                                   std::vector<TZPatchedFile> Patched) {
  SortByPath(Added);
  SortByPath(Patched);
  TZTPFileHeaderArr Entries;
  for (const TZAddedFile& File : Added)
    Entries.append(Entry(u"$D", File.Path, KNull, File.SHA1, KNull, KNull));
  // Read the other way: the file as installed, then as it comes back.
  for (const TZPatchedFile& File : Patched)
    Entries.append(Entry(u"$P", File.Path, File.UnpatchFile, File.TranslatedSHA1, File.UnpatchSHA1,
                         File.OriginalSHA1));
  return Entries;
}

bool ListIni(const TZTPFileHeaderArr& Entries, const QString& Comment, QByteArray& Text) {
  QByteArray Body;
  // Text is left untouched on failure.
  if (!ListAsIni(Entries, Body)) return false;
  QString Head;
  // An empty Comment still gives one line, as split returns a single empty part.
  for (const QString& Line : Comment.split(u'\n')) Head += QStringLiteral("; ") + Line + "\r\n";
  Text = ToAnsi(Head + QStringLiteral("\r\n")) + Body;
  return true;
}

bool ConvertAndCheck(const QString& Source, const QString& Dest, const TZTPFileHeaderArr& Entries,
                     QString* Error) {
  TZTextPatcher Patcher;
  Patcher.Convert(Source, Dest);
  const TZTextPatcherError Converted = Patcher.LastError();
  Patcher.Load(Dest);
  const TZTextPatcherError Loaded = Patcher.LastError();
  if (Converted == 0 && Loaded == 0 && Patcher.FileHeaders() == Entries) return true;
  *Error = QStringLiteral(
               "la liste « %1 » ne se convertit pas exactement (conversion : erreur %2, "
               "relecture : erreur %3)")
               .arg(QDir::toNativeSeparators(Source))
               .arg(Converted)
               .arg(Loaded);
  return false;
}

QByteArray GameManifest(const TZGameVersion& Table) {
  QString Text;
  for (const TZGameVersionFile& File : Table) Text += File.SHA1 + "  " + File.File + u'\n';
  return ToAnsi(Text);
}

bool WriteLists(const QString& Data, const std::vector<TZAddedFile>& Added,
                const std::vector<TZAddedFile>& Replaced, const std::vector<TZPatchedFile>& Patched,
                QString* Error) {
  int Lines = 0;
  for (const TZPatchedFile& File : Patched) Lines += File.LinesChanged;
  QString Counts = QStringLiteral("%1 fichier(s) ajouté(s), ").arg(Added.size());
  if (!Replaced.empty())
    Counts += QStringLiteral(
                  "%1 fichier(s) du jeu remplacé(s) (gardé(s) à l'installation, "
                  "rendu(s) à la désinstallation), ")
                  .arg(Replaced.size());
  Counts += QStringLiteral("%1 fichier(s) corrigé(s), %2 ligne(s) modifiée(s).")
                .arg(Patched.size())
                .arg(Lines);
  std::vector<TZAddedFile> Copied = Added;
  Copied.insert(Copied.end(), Replaced.begin(), Replaced.end());
  const struct {
    const char* Name;
    TZTPFileHeaderArr Entries;
    QString Comment;
  } Lists[] = {
      {"zelt_install", InstallEntries(Copied, Patched),
       QStringLiteral(
           "Liste d'installation écrite par zelt-pack build (ORIGINAL -> TRANSLATED).\n") +
           Counts + QStringLiteral("\nzelt-pack convert en fait la liste binaire zelt_install.")},
      {"zelt_uninstall", UninstallEntries(Copied, Patched),
       QStringLiteral("Liste de désinstallation écrite par zelt-pack build (TRANSLATED -> "
                      "ORIGINAL).\n") +
           Counts + QStringLiteral("\nzelt-pack convert en fait la liste binaire zelt_uninstall.")},
  };
  for (const auto& List : Lists) {
    const QString Binary = Data + u'/' + QString::fromLatin1(List.Name);
    const QString Source = Binary + QStringLiteral(".ini");
    QByteArray Ini;
    QFile File(Source);
    if (!ListIni(List.Entries, List.Comment, Ini)) {
      *Error = QStringLiteral("la liste « %1 » ne s'écrit pas en INI")
                   .arg(QDir::toNativeSeparators(Source));
      return false;
    }
    if (!File.open(QIODevice::WriteOnly) || File.write(Ini) != Ini.size() || !File.flush()) {
      *Error = QStringLiteral("impossible d'écrire « %1 » : %2")
                   .arg(QDir::toNativeSeparators(Source), File.errorString());
      return false;
    }
    File.close();
    if (!ConvertAndCheck(Source, Binary, List.Entries, Error)) return false;
  }
  return true;
}
