/*
 * Picks the file system that calls go to, words OS failures in French, splits confined paths into
 * names and reads whole files. The replacement file system is shared by all threads, while the
 * confinement root belongs to one thread. Scoped objects set both and put back the previous value,
 * so nested ones must end in reverse order.
 */
#include "platform/ZFileSystem.h"

#include <QDir>
#include <limits>

#include "platform/ZOsErrorText.h"
#include "platform/ZPathCase.h"

namespace {
TZFileSystem* GCurrent = nullptr;
// The root of the innermost open confinement of this thread, held by the confinement
// itself (a thread_local with a destructor misbehaves at thread exit under MinGW).
thread_local const QString* GConfinedRoot = nullptr;

bool IsSeparator(QChar C) { return C == u'/' || C == QDir::separator(); }
}  // namespace

QString TZOsError::Text() const {
  QString Description = OsErrorDescription(Code);
  if (SharingViolation)
    Description = QStringLiteral("le fichier est utilisé par une autre application");
  // Tested last, so the link wording wins when both flags are set.
  if (Link)
    Description = QStringLiteral(
        "c'est un lien symbolique, que le programme ne suit pas dans le dossier du jeu");
  return QStringLiteral("%1 « %2 » : %3 (%4)")
      .arg(Call, QDir::toNativeSeparators(Path), Description)
      .arg(Code);
}

EZFileError::EZFileError(const TZOsError& Error)
    : std::runtime_error(Error.Text().toStdString()), FError(Error) {}

QString EZFileError::Message() const {
  if (OsCause(FError.Code) == TZOsCause::DiskFull)
    return QStringLiteral("Le disque est plein : le fichier « %1 » n'a pas pu être écrit (%2).")
        .arg(QDir::toNativeSeparators(FError.Path), FError.Text());
  return QStringLiteral("Erreur d'entrée/sortie : %1").arg(FError.Text());
}

void ThrowFileError(const TZOsError& Error) { throw EZFileError(Error); }

TZFileSystem& FileSystem() { return GCurrent ? *GCurrent : NativeFileSystem(); }

TZScopedFileSystem::TZScopedFileSystem(TZFileSystem& Replacement) : FPrevious(GCurrent) {
  GCurrent = &Replacement;
}

TZScopedFileSystem::~TZScopedFileSystem() { GCurrent = FPrevious; }

// The thread's pointer refers to this object's own FRoot, so the object must be destroyed on the
// thread that made it.
TZConfinement::TZConfinement(QString Root) : FRoot(std::move(Root)), FOuter(GConfinedRoot) {
  GConfinedRoot = &FRoot;
}

TZConfinement::~TZConfinement() { GConfinedRoot = FOuter; }

std::optional<TZConfinedPath> ConfinedPathOf(const QString& Path, bool* Escapes) {
  if (Escapes) *Escapes = false;
  if (!GConfinedRoot) return std::nullopt;
  const QString& Root = *GConfinedRoot;
  // The root without its last separator, then a separator: "G/" holds "G/x", not "Gx".
  qsizetype Length = Root.size();
  while (Length > 0 && IsSeparator(Root[Length - 1])) --Length;
  // The size test comes first to keep Path[Length] in range; it also turns away the root itself,
  // with or without its separator.
  if (Path.size() <= Length + 1 || !IsSeparator(Path[Length]) ||
      QStringView(Path).first(Length).compare(QStringView(Root).first(Length), KFileNameCase) != 0)
    return std::nullopt;
  TZConfinedPath Confined{Root.left(Length + 1), {}};
  qsizetype Start = Length + 1;
  // Runs one past the end so that the last name is closed too: beneath "G/", "G/a//./b" gives "a"
  // and "b".
  for (qsizetype I = Start; I <= Path.size(); ++I) {
    if (I < Path.size() && !IsSeparator(Path[I])) continue;
    const QString Name = Path.mid(Start, I - Start);
    Start = I + 1;
    if (Name.isEmpty() || Name == u".") continue;
    // Refused even where it would stay inside, as in "G/a/../b"; only Escapes tells this from a
    // path outside the root.
    if (Name == u"..") {
      if (Escapes) *Escapes = true;
      return std::nullopt;
    }
    Confined.Names << Name;
  }
  if (Confined.Names.isEmpty()) return std::nullopt;  // the root itself
  return Confined;
}

TZOsError LinkRefused(const char* Call, const QString& Link) {
  TZOsError Error;
  Error.Call = QString::fromLatin1(Call);
  Error.Path = Link;
  Error.Code = KOsLinkRefused;
  Error.Link = true;
  return Error;
}

QByteArray ReadWholeFile(const QString& Path) {
  // One below the maximum, because the other overload computes Limit + 1, which must not overflow.
  return ReadWholeFile(Path, std::numeric_limits<qint64>::max() - 1, nullptr);
}

QByteArray ReadWholeFile(const QString& Path, qint64 Limit, bool* TooLarge) {
  if (TooLarge) *TooLarge = false;
  TZOsError Error;
  std::unique_ptr<TZFileHandle> File =
      FileSystem().Open(Path, TZAccess::Read, TZShare::ReadWrite, &Error);
  if (!File) ThrowFileError(Error);
  // A file that says it is larger is refused unread.
  const qint64 Claimed = File->Size();
  // A failed Size() gives -1, passes here and leaves the reading to decide.
  if (Claimed > Limit) {
    if (TooLarge) *TooLarge = true;
    return QByteArray();
  }
  // Read straight into the array; the size is a hint only (the file may change), and
  // never more than the limit allows.
  constexpr qint64 KStep = 64 * 1024;
  QByteArray Data;
  Data.resize(std::max<qint64>(Claimed, 0) + 1);
  qint64 Used = 0;
  for (;;) {
    // Growth stops at Limit + 1: with Limit 100 and 40 bytes claimed, 41 becomes 101, and a 101st
    // byte read proves the file too large. At least one byte stays free, so a Read of 0 means the
    // end of the file, not a full buffer.
    if (Data.size() - Used < KStep / 4 && Data.size() <= Limit)
      Data.resize(std::min(Data.size() + KStep, Limit + 1));
    const qint64 Got = File->Read(Data.data() + Used, Data.size() - Used);
    if (Got < 0) ThrowFileError(File->Error());
    if (Got == 0) break;
    Used += Got;
    if (Used > Limit) {
      if (TooLarge) *TooLarge = true;
      return QByteArray();
    }
  }
  Data.resize(Used);
  return Data;
}
