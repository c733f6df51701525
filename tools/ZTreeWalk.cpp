/*
 * Flattens a directory tree into one sorted list, and reads or compares files by their bytes.
 * ListTree starts a recursion in ListFolder that appends to a single vector, then sorts it once at
 * the end. SameContent and ReadHead work from paths alone and keep no state between calls.
 * Failures return false with a message from CannotRead, written straight through Error, which must
 * point to a string.
 */
#include "tools/ZTreeWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

QString CannotRead(const QString& Path, const QString& Why) {
  return QStringLiteral("Impossible de lire « %1 » : %2").arg(QDir::toNativeSeparators(Path), Why);
}

// Gives the target as stored in the link, so a relative one stays relative; the symLinkTarget
// fallback gives an absolute path instead. The error_code overload makes a failed read return here
// rather than throw.
QString LinkTargetOf(const QFileInfo& Info) {
  std::error_code Failure;
  const std::filesystem::path Target = std::filesystem::read_symlink(
      std::filesystem::path(Info.filePath().toStdU16String()), Failure);
  if (Failure) return Info.symLinkTarget();  // a junction, on Windows
  return QString::fromStdU16String(Target.generic_u16string());
}

bool ListFolder(const QString& Root, const QString& Relative, std::vector<TZTreeEntry>& Entries,
                QString* Error) {
  const QDir Folder(Relative.isEmpty() ? Root : Root + u'/' + Relative);
  if (!Folder.isReadable()) {
    *Error = CannotRead(Folder.path(), QStringLiteral("dossier illisible"));
    return false;
  }
  // Without QDir::System, broken links and special files such as FIFOs would be missing from the
  // list.
  const QFileInfoList Infos =
      Folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo& Info : Infos) {
    TZTreeEntry Entry;
    Entry.Path = Relative.isEmpty() ? Info.fileName() : Relative + u'/' + Info.fileName();
    // Links are tested first because isDir and isFile look at a link's target: in another order a
    // linked folder would be entered.
    if (Info.isSymLink() || Info.isJunction()) {
      Entry.Kind = TZEntryKind::Link;
      Entry.LinkTarget = LinkTargetOf(Info);
    } else if (Info.isDir()) {
      Entry.Kind = TZEntryKind::Folder;
    } else if (Info.isFile()) {
      Entry.Kind = TZEntryKind::File;
      Entry.Size = Info.size();
    } else {
      Entry.Kind = TZEntryKind::Other;
    }
    Entries.push_back(Entry);
    if (Entry.Kind == TZEntryKind::Folder && !ListFolder(Root, Entry.Path, Entries, Error))
      return false;
  }
  return true;
}

// Large blocks: the comparison reads whole game folders.
constexpr qint64 KBlock = 1024 * 1024;

}  // namespace

bool ListTree(const QString& Root, std::vector<TZTreeEntry>& Entries, QString* Error) {
  Entries.clear();
  if (!ListFolder(Root, QString(), Entries, Error)) return false;
  // A folder's path is a prefix of its children's, so it sorts before them, but other entries can
  // come between: "a", "a.txt", "a/b", since '.' is below '/'.
  std::sort(Entries.begin(), Entries.end(),
            [](const TZTreeEntry& A, const TZTreeEntry& B) { return A.Path < B.Path; });
  return true;
}

bool SameContent(const QString& A, const QString& B, bool& Same, const TZBytesReadEvent& OnRead,
                 QString* Error) {
  QFile FileA(A), FileB(B);
  if (!FileA.open(QIODevice::ReadOnly)) {
    *Error = CannotRead(A, FileA.errorString());
    return false;
  }
  if (!FileB.open(QIODevice::ReadOnly)) {
    *Error = CannotRead(B, FileB.errorString());
    return false;
  }
  QByteArray BufferA(KBlock, Qt::Uninitialized), BufferB(KBlock, Qt::Uninitialized);
  Same = true;
  for (;;) {
    const qint64 GotA = FileA.read(BufferA.data(), KBlock);
    const qint64 GotB = FileB.read(BufferB.data(), KBlock);
    if (GotA < 0 || GotB < 0) {
      *Error = GotA < 0 ? CannotRead(A, FileA.errorString()) : CannotRead(B, FileB.errorString());
      return false;
    }
    // Counts both files: two equal files of 1.5 MiB report 2 MiB, 1 MiB, then 0 for the round that
    // finds the end.
    if (OnRead) OnRead(GotA + GotB);
    // The counts are compared first, so memcmp only sees bytes that both reads filled.
    if (GotA != GotB ||
        std::memcmp(BufferA.constData(), BufferB.constData(), static_cast<std::size_t>(GotA))) {
      Same = false;
      return true;
    }
    if (GotA == 0) return true;
  }
}

bool ReadHead(const QString& Path, qint64 Size, QByteArray& Bytes, QString* Error) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) {
    *Error = CannotRead(Path, File.errorString());
    return false;
  }
  Bytes = Size < 0 ? File.readAll() : File.read(Size);
  // An empty result can come from an empty file or a failed read; the error state tells them
  // apart.
  if (File.error() != QFileDevice::NoError) {
    *Error = CannotRead(Path, File.errorString());
    return false;
  }
  return true;
}

bool ReadWhole(const QString& Path, QByteArray& Bytes, QString* Error) {
  return ReadHead(Path, -1, Bytes, Error);
}
