#include "tools/ZListWriter.h"

#include <QDir>
#include <algorithm>

#include "patcher/text/ZListFormat.h"
#include "patcher/text/ZTextPatcher.h"

namespace {

const QString KNull = QStringLiteral("null");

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
  std::sort(Files.begin(), Files.end(), [](const T& A, const T& B) { return A.Path < B.Path; });
}

}  // namespace

TZTPFileHeaderArr InstallEntries(std::vector<TZAddedFile> Added,
                                 std::vector<TZPatchedFile> Patched) {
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
  if (!ListAsIni(Entries, Body)) return false;
  QString Head;
  for (const QString& Line : Comment.split(u'\n')) Head += QStringLiteral("; ") + Line + "\r\n";
  Text = ToAnsi(Head + QStringLiteral("\r\n")) + Body;
  return true;
}

bool ConvertAndCheck(const QString& Source, const QString& Dest, const TZTPFileHeaderArr& Entries,
                     QString* Error) {
  TZTextPatcher Patcher;
  Patcher.Convert(Source, Dest);
  Patcher.WaitFor();
  const TZTextPatcherError Converted = Patcher.LastError();
  Patcher.Load(Dest);
  Patcher.WaitFor();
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
