/*
 * Compares an original and a translated game tree and builds the data folder that carries the
 * difference: patches for changed texts, whole copies for other changed or new files, and the
 * lists naming them. The comparison fills one shared plan, which the later checks, the writing and
 * the trial run read, so their order is fixed. Problems are gathered as refusals, so that one run
 * can report several. Nothing is written until the comparison and its checks pass, and the result
 * is built in a temporary folder, tried there, and renamed to its final place last.
 */
#include "tools/ZDataBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <utility>

#include "hash/ZHash.h"
#include "patcher/game/ZDRPatcher.h"
#include "patcher/text/ZTextFile.h"
#include "platform/ZFileSystem.h"
#include "platform/ZPathCase.h"
#include "tools/ZBuildProof.h"
#include "tools/ZListNames.h"
#include "tools/ZListWriter.h"
#include "tools/ZPatchMaker.h"
#include "tools/ZTreeWalk.h"
#include "util/ZCodePage.h"

namespace {

// Paths have two forms: "/" in the trees, the plan and its lookups, backslashes in the lists and
// the refusals. A lookup with the wrong form finds nothing, so convert before each one.
QString Backslashed(QString Path) { return Path.replace(u'/', u'\\'); }
QString Slashed(QString Path) { return Path.replace(u'\\', u'/'); }
QString Native(const QString& Path) { return QDir::toNativeSeparators(Path); }

// Enough of a file's start to find a NUL in any binary file worth the name.
constexpr qint64 KHeadSize = 64 * 1024;

// The switch has no default, so that a compiler can warn when a kind is added; the empty return
// covers a value outside the enumeration.
QString KindName(TZEntryKind Kind) {
  switch (Kind) {
    case TZEntryKind::File: return QStringLiteral("fichier");
    case TZEntryKind::Folder: return QStringLiteral("dossier");
    case TZEntryKind::Link: return QStringLiteral("lien symbolique");
    case TZEntryKind::Other: return QStringLiteral("fichier spécial");
  }
  return {};
}

// Whether Inner is Outer or lies below it (both cleaned absolute paths), letter case
// ignored where file names ignore it.
bool IsWithin(const QString& Inner, const QString& Outer) {
  // The slash added before the prefix test keeps "/jeu2" from counting as inside "/jeu". A root
  // such as "/" already ends with one and gets no second.
  return Inner.compare(Outer, KFileNameCase) == 0 ||
         Inner.startsWith(Outer.endsWith(u'/') ? Outer : Outer + u'/', KFileNameCase);
}

// The canonical form of a path that may not exist yet: its deepest existing folder
// resolved, the rest appended.
QString CanonicalOf(const QString& Path) {
  QString Existing = QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
  QString Rest;
  // With "/a/link/new/out", where only "/a/link" exists and points to "/b", Rest grows to "/out",
  // then "/new/out", and the result is "/b/new/out". The test against the root ends the climb when
  // no folder on the way exists.
  while (!QFileInfo::exists(Existing) && Existing != QDir::rootPath()) {
    Rest = u'/' + QFileInfo(Existing).fileName() + Rest;
    Existing = QFileInfo(Existing).absolutePath();
  }
  return QDir::cleanPath(QFileInfo(Existing).canonicalFilePath() + Rest);
}

// Text in UTF-16 without its mark: zero bytes on one side of the byte pairs only.
bool LooksLikeUtf16(const QByteArray& Bytes) {
  // Zero bytes are counted apart for even and odd offsets: Latin text in UTF-16 has them on one
  // side only, which side depending on the byte order.
  qsizetype Zeros[2] = {0, 0};
  for (qsizetype I = 0; I < Bytes.size(); ++I)
    if (Bytes[I] == 0) ++Zeros[I % 2];
  const qsizetype Pairs = Bytes.size() / 2;
  // One side needs zeros in at least 30 % of the pairs, and the other may have them in at most 5
  // %. "abcd" in little-endian UTF-16 gives 4 pairs and zeros {0, 4}: 40 >= 12 and 0 <= 4, so it
  // passes. A block full of zeros fails the second test.
  return Pairs >= 2 && (std::max(Zeros[0], Zeros[1]) * 10 >= Pairs * 3) &&
         std::min(Zeros[0], Zeros[1]) * 20 <= Pairs;
}

bool WriteBytes(const QString& Path, const QByteArray& Bytes, QString* Error) {
  QFile File(Path);
  // The flush belongs to the test: write() may only fill a buffer, and a full disk would then show
  // up only when the buffer goes out.
  if (QDir().mkpath(QFileInfo(Path).absolutePath()) && File.open(QIODevice::WriteOnly) &&
      File.write(Bytes) == Bytes.size() && File.flush())
    return true;
  *Error = QStringLiteral("impossible d'écrire « %1 » : %2").arg(Native(Path), File.errorString());
  return false;
}

}  // namespace

QString TZRefusal::Text() const {
  return Path.isEmpty() ? Reason : QStringLiteral("« %1 » : %2").arg(Path, Reason);
}

// Filled by the comparison and read by the later steps. Added, Replaced and Patched are disjoint,
// since each path is met once and goes to at most one of them.
struct TZDataBuilder::TZPlan {
  struct TZPatched {
    QString Path;  // relative, with "/"
    TZTextPatches Patches;
    // Both digests cover the whole file's bytes, before and after the translation.
    QString OriginalSHA1;
    QString TranslatedSHA1;
  };
  std::vector<TZTreeEntry> Original;
  std::vector<TZTreeEntry> Translated;
  std::vector<TZTreeEntry> Added;
  std::vector<TZTreeEntry> Replaced;  // as in TRANSLATED
  std::vector<TZPatched> Patched;
  QStringList OriginalFolders;
  QStringList TranslatedFolders;
  QSet<QString> Identifying;  // the five files, relative with "/"
};

// Paths are made absolute but links are not resolved, so that CheckFolders can still see that OUT
// itself is a link. Nothing is checked on disk here.
TZDataBuilder::TZDataBuilder(const QString& Original, const QString& Translated, const QString& Out,
                             const QString& Version)
    : FOriginal(QDir::cleanPath(QFileInfo(Original).absoluteFilePath())),
      FTranslated(QDir::cleanPath(QFileInfo(Translated).absoluteFilePath())),
      FOut(QDir::cleanPath(QFileInfo(Out).absoluteFilePath())),
      FVersionLabel(Version) {}

// Defined here because destroying the plan needs its full type, which only this file has.
TZDataBuilder::~TZDataBuilder() = default;

// Only records the problem; the caller decides whether to go on. An empty path means that the
// refusal concerns the build as a whole.
void TZDataBuilder::Refuse(const QString& Path, const QString& Reason) {
  FRefusals.push_back({Path.isEmpty() ? QString() : Backslashed(Path), Reason});
}

void TZDataBuilder::Progress(TZBuildPhase Phase, qint64 Files, qint64 FilesTotal, qint64 Bytes,
                             qint64 BytesTotal) {
  if (FOnProgress) FOnProgress({Phase, Files, FilesTotal, Bytes, BytesTotal});
}

bool TZDataBuilder::Build() {
  // A builder serves once: the plan stays set after the first run, so a second call returns false
  // and adds no refusal.
  if (FPlan) return false;
  FPlan = std::make_unique<TZPlan>();
  // Must come before the comparison, which looks up each changed file in this set.
  for (const TZGameVersionFile& File : CompiledGameVersion())
    FPlan->Identifying.insert(Slashed(File.File));
  try {
    // A failure here leaves no trees to work on, so the build stops at once. The two checks after
    // it both run, to report their refusals together.
    if (!CheckFolders() || !Compare()) return false;
    CheckNames();
    CheckWhole();
    // Compare returns true even when it refused entries; this test is what keeps such a plan from
    // being written.
    if (!FRefusals.empty()) return false;
    const QString Parent = QFileInfo(FOut).absolutePath();
    const bool HasParent = QDir().mkpath(Parent);
    // The work folder sits beside OUT, so that the last rename normally stays on one file system:
    // for "/x/data" it is "/x/.data.build-" and six random characters. It is deleted with its
    // content when Temp goes out of scope, on success as on failure.
    QTemporaryDir Temp(Parent + QStringLiteral("/.") + QFileInfo(FOut).fileName() +
                       QStringLiteral(".build-XXXXXX"));
    if (!HasParent || !Temp.isValid()) {
      Refuse({}, QStringLiteral("impossible de créer un dossier de travail dans « %1 »")
                     .arg(Native(Parent)));
      return false;
    }
    const QString Data = Temp.path() + QStringLiteral("/data");
    // The order matters: Write sets FVersion, which Prove hands to the trial, and Commit moves the
    // data only once the trial has passed.
    return Write(Data) && Prove(Data, Temp.path() + QStringLiteral("/game")) && Commit(Data);
  } catch (const EZFileError& Error) {
    Refuse({}, Error.Message());
    return false;
  }
}

bool TZDataBuilder::CheckFolders() {
  // canonicalFilePath gives an empty string for a missing path, so these two values mean something
  // only after the folder tests below have passed.
  const QString Original = QFileInfo(FOriginal).canonicalFilePath();
  const QString Translated = QFileInfo(FTranslated).canonicalFilePath();
  if (!QFileInfo(FOriginal).isDir())
    Refuse({}, QStringLiteral("ORIGINAL « %1 » n'est pas un dossier").arg(Native(FOriginal)));
  if (!QFileInfo(FTranslated).isDir())
    Refuse({}, QStringLiteral("TRANSLATED « %1 » n'est pas un dossier").arg(Native(FTranslated)));
  if (!FRefusals.empty()) return false;
  if (IsWithin(Original, Translated) || IsWithin(Translated, Original))
    Refuse({}, QStringLiteral("ORIGINAL et TRANSLATED doivent être deux dossiers distincts, "
                              "aucun dans l'autre"));
  // OUT may not exist yet, hence CanonicalOf. Both directions are tested, since an OUT that
  // contains one of the trees is refused too.
  const QString Out = CanonicalOf(FOut);
  if (IsWithin(Out, Original) || IsWithin(Out, Translated) || IsWithin(Original, Out) ||
      IsWithin(Translated, Out))
    Refuse({}, QStringLiteral("OUT « %1 » ne doit être ni dans ORIGINAL ni dans TRANSLATED")
                   .arg(Native(FOut)));
  const QFileInfo OutInfo(FOut);
  // exists() follows links and is false for a dangling one; isSymLink() catches that case.
  if (OutInfo.exists() || OutInfo.isSymLink()) {
    if (!OutInfo.isDir() || OutInfo.isSymLink())
      Refuse({}, QStringLiteral("OUT « %1 » existe et n'est pas un dossier (un lien n'est pas "
                                "suivi)")
                     .arg(Native(FOut)));
    else if (!QDir(FOut).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                 QDir::System))
      Refuse({}, QStringLiteral("OUT « %1 » n'est pas vide : zelt-pack build écrit dans un "
                                "dossier neuf ou vide")
                     .arg(Native(FOut)));
  }
  return FRefusals.empty();
}

bool TZDataBuilder::Compare() {
  TZPlan& Plan = *FPlan;
  QString Error;
  if (!ListTree(FOriginal, Plan.Original, &Error) ||
      !ListTree(FTranslated, Plan.Translated, &Error)) {
    Refuse({}, Error);
    return false;
  }
  // Folders with something inside, and the sizes of the files present on both sides.
  QSet<QString> FilledO, FilledT;
  // Each entry marks its direct parent: "DRX/x/y.dat" marks "DRX/x", and the entry "DRX/x" marks
  // "DRX". A folder missing from the set is therefore empty.
  for (const TZTreeEntry& E : Plan.Original) FilledO.insert(QFileInfo(E.Path).path());
  for (const TZTreeEntry& E : Plan.Translated) FilledT.insert(QFileInfo(E.Path).path());
  // The map points into Plan.Original, which must not grow or be sorted while it is in use.
  QHash<QString, const TZTreeEntry*> InOriginal;
  for (const TZTreeEntry& E : Plan.Original) InOriginal.insert(E.Path, &E);
  qint64 BytesTotal = 0;
  for (const TZTreeEntry& E : Plan.Translated)
    if (const TZTreeEntry* Other = InOriginal.value(E.Path);
        Other && Other->Kind == TZEntryKind::File && E.Kind == TZEntryKind::File)
      BytesTotal += Other->Size + E.Size;
  // The union counts a path present in both trees once, which matches the single progress step of
  // each turn of the merge.
  QSet<QString> Paths;
  for (const auto* Tree : {&Plan.Original, &Plan.Translated})
    for (const TZTreeEntry& E : *Tree) Paths.insert(E.Path);
  const qint64 FilesTotal = Paths.size();
  qint64 FilesDone = 0, BytesDone = 0;
  // Both lists are sorted by path: one merge pass meets every path once.
  std::size_t I = 0, J = 0;
  // Equal paths are taken from both sides in the same turn. With a, c on the left and b, c on the
  // right, the turns are a alone, b alone, then c from both. ListTree's order must agree with
  // QString's comparison, or a common path could pass for one removed and one added.
  while (I < Plan.Original.size() || J < Plan.Translated.size()) {
    const bool TakeO =
        J >= Plan.Translated.size() ||
        (I < Plan.Original.size() && Plan.Original[I].Path <= Plan.Translated[J].Path);
    const bool TakeT =
        I >= Plan.Original.size() ||
        (J < Plan.Translated.size() && Plan.Translated[J].Path <= Plan.Original[I].Path);
    if (TakeO && TakeT) {
      const TZTreeEntry& A = Plan.Original[I++];
      const TZTreeEntry& B = Plan.Translated[J++];
      const qint64 Base = BytesDone;
      const qint64 Size =
          A.Kind == TZEntryKind::File && B.Kind == TZEntryKind::File ? A.Size + B.Size : 0;
      InBoth(A, B, [&](qint64 Read) {
        // A changed text can be read twice, once to compare and once to make its patches. The cap
        // keeps the pair within its share: two files of 100 bytes never move the count past Base +
        // 200.
        BytesDone = std::min(BytesDone + Read, Base + Size);
        Progress(TZBuildPhase::Compare, FilesDone, FilesTotal, BytesDone, BytesTotal);
      });
      // Sets the count to the pair's full share even when little or nothing was read, as for files
      // of different sizes shipped whole, so that the total is still reached.
      BytesDone = Base + Size;
    } else if (TakeO) {
      OnlyInOriginal(Plan.Original[I++], FilledO);
    } else {
      OnlyInTranslated(Plan.Translated[J++], FilledT);
    }
    Progress(TZBuildPhase::Compare, ++FilesDone, FilesTotal, BytesDone, BytesTotal);
  }
  return true;
}

void TZDataBuilder::InBoth(const TZTreeEntry& A, const TZTreeEntry& B,
                           const TZBytesReadEvent& OnRead) {
  // Kinds are compared first, so the branches below can look at A's kind alone. A link with the
  // same target on both sides needs no action and enters no list.
  if (A.Kind != B.Kind)
    Refuse(A.Path, QStringLiteral("un %1 y remplace un %2 : l'installateur ne sait pas faire ce "
                                  "changement ni le défaire")
                       .arg(KindName(B.Kind), KindName(A.Kind)));
  else if (A.Kind == TZEntryKind::File)
    CompareFiles(A, B, OnRead);
  else if (A.Kind == TZEntryKind::Link && A.LinkTarget != B.LinkTarget)
    Refuse(A.Path, QStringLiteral("lien symbolique modifié : zelt-pack build ne suit pas les "
                                  "liens et l'installateur ne sait pas en écrire"));
  if (A.Kind == TZEntryKind::Folder && B.Kind == TZEntryKind::Folder) {
    FPlan->OriginalFolders << A.Path;
    FPlan->TranslatedFolders << B.Path;
  }
}

// A removed folder holding one file gives one refusal, for the file. The folder still joins
// OriginalFolders.
void TZDataBuilder::OnlyInOriginal(const TZTreeEntry& A, const QSet<QString>& Filled) {
  // A folder with content: its content is refused entry by entry.
  if (A.Kind == TZEntryKind::Folder && Filled.contains(A.Path))
    FPlan->OriginalFolders << A.Path;
  else
    Refuse(A.Path, QStringLiteral("%1 retiré par la traduction : l'installateur ajoute, "
                                  "remplace et corrige des fichiers, il n'en retire aucun du "
                                  "jeu ; laissez-le dans TRANSLATED")
                       .arg(KindName(A.Kind)));
}

// A new folder with content is recorded only on the translated side: the trial expects it after
// the installation and expects it gone after the removal. If it holds nothing but an empty folder,
// the refusal falls on the inner one.
void TZDataBuilder::OnlyInTranslated(const TZTreeEntry& B, const QSet<QString>& Filled) {
  if (B.Kind == TZEntryKind::File)
    FPlan->Added.push_back(B);
  else if (B.Kind == TZEntryKind::Folder && Filled.contains(B.Path))
    FPlan->TranslatedFolders << B.Path;
  else if (B.Kind == TZEntryKind::Folder)
    Refuse(B.Path, QStringLiteral("dossier vide ajouté : l'installateur ne crée un dossier que "
                                  "pour y copier un fichier"));
  else
    Refuse(B.Path, QStringLiteral("%1 ajouté : zelt-pack build ne suit pas les liens et "
                                  "l'installateur ne sait ajouter que des fichiers")
                       .arg(KindName(B.Kind)));
}

void TZDataBuilder::CompareFiles(const TZTreeEntry& Original, const TZTreeEntry& Translated,
                                 const TZBytesReadEvent& OnRead) {
  const QString A = FOriginal + u'/' + Original.Path;
  const QString B = FTranslated + u'/' + Translated.Path;
  QString Error;
  // Stays false when the sizes differ, so that such a pair skips the byte comparison.
  bool Same = false;
  if (Original.Size == Translated.Size && !SameContent(A, B, Same, OnRead, &Error))
    return Refuse(Original.Path, Error);
  if (Same) {
    ++FSummary.FilesUnchanged;
    return;
  }
  // Comes after the equality test: an identifying file is accepted as long as it is unchanged.
  if (FPlan->Identifying.contains(Original.Path))
    return Refuse(Original.Path,
                  QStringLiteral("c'est l'un des cinq fichiers qui identifient Duskreach 1.0 : "
                                 "modifié, le programme ne reconnaîtrait plus le jeu et "
                                 "refuserait la désinstallation ; laissez-le tel quel"));
  const auto Binary = [](const QByteArray& Head) {
    return LooksLikeUtf16(Head)
               ? QStringLiteral(
                     "texte UTF-16 sans marque d'ordre des octets : le programme ne le lit pas "
                     "comme un texte et ne saurait pas le corriger ; enregistré en UTF-16 avec "
                     "sa marque (BOM), il serait corrigé ligne par ligne")
               : QStringLiteral("fichier binaire modifié");
  };
  // These hold the heads first, then the whole files. Reading the heads first spares loading a
  // large binary file whole just to find that it is one.
  QByteArray Old, New;
  if (!ReadHead(A, KHeadSize, Old, &Error) || !ReadHead(B, KHeadSize, New, &Error))
    return Refuse(Original.Path, Error);
  // What no line patch carries is shipped whole: the installation keeps the game's own
  // file and the removal gives it back.
  if (HasNulCharacter(Old) || HasNulCharacter(New))
    return Replace(Translated, Binary(HasNulCharacter(Old) ? Old : New));
  // The installer reads a text whole to patch it, up to its limit: a larger file is
  // neither read whole here nor patched there.
  if (std::max(Original.Size, Translated.Size) > KTextFileLimit)
    return Replace(Translated,
                   QStringLiteral("fichier de plus de %1 Mio : l'installateur ne corrige ligne par "
                                  "ligne que des textes plus petits")
                       .arg(KTextFileLimit >> 20));
  // The NUL test is repeated on the whole content, because a first NUL may lie beyond the 64 KiB
  // of the head.
  if (!ReadWhole(A, Old, &Error) || !ReadWhole(B, New, &Error)) return Refuse(Original.Path, Error);
  if (OnRead) OnRead(Old.size() + New.size());
  if (HasNulCharacter(Old) || HasNulCharacter(New))
    return Replace(Translated, Binary(HasNulCharacter(Old) ? Old : New));
  TZPlan::TZPatched Patched;
  QString Reason;
  // A text that cannot be patched is no refusal: it is shipped whole, and the reason given here
  // goes into the summary.
  if (!MakeTextPatches(Old, New, Backslashed(Original.Path), Patched.Patches, &Reason))
    return Replace(Translated, Reason);
  Patched.Path = Original.Path;
  // The digests are taken from the bytes in memory, the same ones the patches were made from.
  TZSHA1 Hasher;
  Patched.OriginalSHA1 = QString::fromLatin1(Hasher.HashStr(Old));
  Patched.TranslatedSHA1 = QString::fromLatin1(Hasher.HashStr(New));
  // Must stay before the push, which moves Patched away.
  FSummary.LinesChanged += Patched.Patches.LinesChanged;
  FPlan->Patched.push_back(std::move(Patched));
}

// Recorded twice: the plan's entry drives the copy and the lists, the summary's entry tells the
// user why the file is not patched.
void TZDataBuilder::Replace(const TZTreeEntry& Translated, const QString& Why) {
  FPlan->Replaced.push_back(Translated);
  FSummary.Replaced.push_back({Backslashed(Translated.Path), Translated.Size, Why});
}

void TZDataBuilder::CheckNames() {
  // Receives every path of both trees, not just the listed ones, because a listed file may clash
  // in letter case with one that no list names.
  TZSpellings Spellings;
  for (const auto* Tree : {&FPlan->Original, &FPlan->Translated})
    for (const TZTreeEntry& E : *Tree) Spellings.Add(E.Path);
  QStringList Listed;
  for (const auto* Files : {&FPlan->Added, &FPlan->Replaced})
    for (const TZTreeEntry& E : *Files) Listed << E.Path;
  for (const TZPlan::TZPatched& P : FPlan->Patched) Listed << P.Path;
  // Each path gets at most one refusal, from the first test that fails. The reserved names are
  // compared with the first path segment only, in lower case, because copies keep their relative
  // path and so share the top of the data folder with the lists.
  for (const QString& Path : std::as_const(Listed)) {
    if (const QString Problem = ListNameProblem(Path); !Problem.isEmpty())
      Refuse(Path, Problem);
    else if (ReservedDataNames().contains(Path.section(u'/', 0, 0).toLower()))
      Refuse(Path, QStringLiteral("ce nom est pris par un fichier que zelt-pack build écrit "
                                  "dans le dossier de données"));
    else if (const QStringList Clash = Spellings.Clash(Path); !Clash.isEmpty())
      Refuse(Path, QStringLiteral("« %1 » et « %2 » ne diffèrent que par la casse : sous "
                                  "Windows, c'est le même nom")
                       .arg(Backslashed(Clash[0]), Backslashed(Clash[1])));
  }
}

void TZDataBuilder::CheckWhole() {
  // A missing path reads as Other, so one test refuses both an absent file and a folder that bears
  // its name.
  QHash<QString, TZEntryKind> Kinds;
  for (const TZTreeEntry& E : FPlan->Original) Kinds.insert(E.Path, E.Kind);
  for (const TZGameVersionFile& File : CompiledGameVersion())
    if (Kinds.value(Slashed(File.File), TZEntryKind::Other) != TZEntryKind::File)
      Refuse(File.File, QStringLiteral("ce fichier manque dans ORIGINAL : c'est l'un des cinq "
                                       "fichiers qui identifient Duskreach 1.0, ORIGINAL doit être "
                                       "le dossier du jeu tel qu'il est livré"));
  const std::size_t Added = FPlan->Added.size(), Replaced = FPlan->Replaced.size(),
                    Patched = FPlan->Patched.size();
  // Without the test on the refusals, a translation whose every change was refused would also be
  // reported as having none.
  if (Added + Replaced + Patched == 0 && FRefusals.empty())
    Refuse({}, QStringLiteral("TRANSLATED ne diffère en rien de ORIGINAL : il n'y a rien à "
                              "installer"));
  // The three groups share the limit: 100 added, 100 replaced and 56 patched make 256 and are
  // refused.
  if (Added + Replaced + Patched > 255)
    Refuse({}, QStringLiteral("la traduction compte %1 fichiers ajoutés, remplacés ou corrigés "
                              "(%2, %3 et %4) ; une liste en contient au plus 255")
                   .arg(Added + Replaced + Patched)
                   .arg(Added)
                   .arg(Replaced)
                   .arg(Patched));
}

bool TZDataBuilder::Write(const QString& Data) {
  TZPlan& Plan = *FPlan;
  QString Error;
  TZSHA1 Hasher;
  std::vector<TZAddedFile> Added, Replaced;
  qint64 BytesTotal = 0, BytesDone = 0, FilesDone = 0;
  // Only whole copies count in bytes; patched files move the file count alone.
  for (const auto* Files : {&Plan.Added, &Plan.Replaced})
    for (const TZTreeEntry& E : *Files) BytesTotal += E.Size;
  const qint64 FilesTotal =
      static_cast<qint64>(Plan.Added.size() + Plan.Replaced.size() + Plan.Patched.size());
  // Pairs each source group with the list that receives its digests, so that one loop serves both.
  const std::pair<const std::vector<TZTreeEntry>*, std::vector<TZAddedFile>*> Groups[] = {
      {&Plan.Added, &Added}, {&Plan.Replaced, &Replaced}};
  for (const auto& [Files, Copied] : Groups) {
    for (const TZTreeEntry& E : *Files) {
      const QString Copy = Data + u'/' + E.Path;
      if (!QDir().mkpath(QFileInfo(Copy).absolutePath()) ||
          !QFile::copy(FTranslated + u'/' + E.Path, Copy)) {
        Refuse(E.Path,
               QStringLiteral("impossible de copier ce fichier dans « %1 »").arg(Native(Copy)));
        return false;
      }
      // The digest of the copy the installer will take, not of the tree's file.
      Copied->push_back({Backslashed(E.Path), Hasher.HashFile(Native(Copy))});
      (Files == &Plan.Added ? FSummary.BytesAdded : FSummary.BytesReplaced) += E.Size;
      Progress(TZBuildPhase::Write, ++FilesDone, FilesTotal, BytesDone += E.Size, BytesTotal);
    }
  }
  FSummary.FilesAdded = static_cast<int>(Added.size());
  // The plan's order came from paths with "/", which sorts before digits, while a backslash sorts
  // after them: "a/b" precedes "a0", but "a0" precedes "a\b". Only the summary is sorted again;
  // the plan keeps its order.
  std::sort(FSummary.Replaced.begin(), FSummary.Replaced.end(),
            [](const TZReplacedFile& A, const TZReplacedFile& B) { return A.Path < B.Path; });

  QStringList PatchedPaths;
  for (const TZPlan::TZPatched& P : Plan.Patched) PatchedPaths << P.Path;
  // Stems and Plan.Patched are matched by index, so the order must not change between this call
  // and the loop.
  const std::vector<QString> Stems = PatchStems(PatchedPaths);
  std::vector<TZPatchedFile> Patched;
  for (std::size_t I = 0; I < Plan.Patched.size(); ++I) {
    const TZPlan::TZPatched& P = Plan.Patched[I];
    TZPatchedFile File;
    File.Path = Backslashed(P.Path);
    File.PatchFile = QStringLiteral("patches\\") + Stems[I] + QStringLiteral(".patch");
    File.UnpatchFile = QStringLiteral("patches\\") + Stems[I] + QStringLiteral(".unpatch");
    File.OriginalSHA1 = P.OriginalSHA1;
    File.TranslatedSHA1 = P.TranslatedSHA1;
    // Digests of the patch files themselves, apart from those of the game file that they change.
    File.PatchSHA1 = QString::fromLatin1(Hasher.HashStr(P.Patches.Forward));
    File.UnpatchSHA1 = QString::fromLatin1(Hasher.HashStr(P.Patches.Reverse));
    File.LinesChanged = P.Patches.LinesChanged;
    if (!WriteBytes(Data + u'/' + Slashed(File.PatchFile), P.Patches.Forward, &Error) ||
        !WriteBytes(Data + u'/' + Slashed(File.UnpatchFile), P.Patches.Reverse, &Error)) {
      Refuse(P.Path, Error);
      return false;
    }
    Patched.push_back(File);
    Progress(TZBuildPhase::Write, ++FilesDone, FilesTotal, BytesDone, BytesTotal);
  }
  FSummary.FilesPatched = static_cast<int>(Patched.size());

  // Comes after the copies and patches, since it takes the digests gathered from them.
  if (!WriteLists(Data, Added, Replaced, Patched, &Error)) {
    Refuse({}, Error);
    return false;
  }

  // Only the file names are kept from the compiled table; each digest is replaced by that of the
  // file in ORIGINAL. Prove passes the same table on.
  FVersion = CompiledGameVersion();
  for (TZGameVersionFile& File : FVersion)
    File.SHA1 = Hasher.HashFile(Native(FOriginal + u'/' + Slashed(File.File)));
  if (!WriteBytes(Data + QStringLiteral("/game-version.sha1"), GameManifest(FVersion), &Error)) {
    Refuse({}, Error);
    return false;
  }
  // The label is optional: when it is empty, no zelt_version file is written.
  if (!FVersionLabel.isEmpty() &&
      !WriteBytes(Data + QStringLiteral("/zelt_version"), FVersionLabel.toUtf8() + '\n', &Error)) {
    Refuse({}, Error);
    return false;
  }
  return true;
}

bool TZDataBuilder::Prove(const QString& Data, const QString& Scratch) {
  TZProofInput Input;
  Input.Data = Native(Data);
  Input.Scratch = Scratch;
  Input.Original = FOriginal;
  Input.Translated = FTranslated;
  Input.GameVersion = FVersion;
  Input.OriginalFolders = FPlan->OriginalFolders;
  Input.TranslatedFolders = FPlan->TranslatedFolders;
  // The three groups added to Kept must not overlap, since QFile::copy fails when the target
  // exists and the trial would fail with it. They do not: a changed identifying file was refused
  // during the comparison, so it is neither patched nor replaced.
  for (const TZGameVersionFile& File : FVersion) Input.Kept << Slashed(File.File);
  for (const TZPlan::TZPatched& P : FPlan->Patched) Input.Kept << P.Path;
  // The game's own file stands in the scratch game, for the installation to keep.
  for (const TZTreeEntry& E : FPlan->Replaced) Input.Kept << E.Path;
  for (const TZTreeEntry& E : FPlan->Added) Input.Added << E.Path;
  std::vector<TZProofFailure> Failures;
  // The trial counts list entries only, so the byte counts are passed as zero.
  const bool Proven = ProveData(Input, Failures, [this](int Phase, qint64 Done, qint64 Total) {
    Progress(Phase == 0 ? TZBuildPhase::Install : TZBuildPhase::Uninstall, Done, Total, 0, 0);
  });
  // Serves the hint below: if the added file "DRX\new\a.dat" fails and "DRX/new" is not in this
  // set, the refusal also names that folder. A file at the top has "." as its folder and gets no
  // hint.
  const QSet<QString> Folders(FPlan->OriginalFolders.begin(), FPlan->OriginalFolders.end());
  for (const TZProofFailure& Failure : Failures) {
    QString Reason = Failure.Reason;
    // The one thing a new user is likely to meet: a file added in a new folder.
    const QString Folder = QFileInfo(Slashed(Failure.Path)).path();
    if (Input.Added.contains(Slashed(Failure.Path)) && Folder != u"." && !Folders.contains(Folder))
      Reason += QStringLiteral(" (son dossier « %1 » n'existe pas dans ORIGINAL)")
                    .arg(Backslashed(Folder));
    // Pushed directly, because the failure's path already has backslashes.
    FRefusals.push_back({Failure.Path, Reason});
  }
  // The trial can fail without giving a line; this makes sure that a false result comes with at
  // least one refusal.
  if (!Proven && Failures.empty())
    Refuse({}, QStringLiteral("l'essai d'installation et de désinstallation a échoué"));
  return Proven;
}

bool TZDataBuilder::Commit(const QString& Data) {
  const bool WasThere = QFileInfo::exists(FOut);
  // rmdir removes only an empty folder, so anything put into OUT since the first check makes this
  // step fail and stays there. The folder has to go because QDir::rename does not replace an
  // existing one.
  if (WasThere && !QDir().rmdir(FOut)) {
    Refuse({}, QStringLiteral("impossible de remplacer le dossier vide « %1 »").arg(Native(FOut)));
    return false;
  }
  // The data folder appears under its final name in one step, so OUT is not seen half filled by
  // this build.
  if (!QDir().rename(Data, FOut)) {
    if (WasThere) QDir().mkdir(FOut);  // as it was
    Refuse(
        {},
        QStringLiteral("impossible de renommer « %1 » en « %2 »").arg(Native(Data), Native(FOut)));
    return false;
  }
  return true;
}
