#include "platform/ZFileSystem.h"

#include <QDir>

#include "platform/ZOsErrorText.h"

namespace {
TZFileSystem* GCurrent = nullptr;
}

QString TZOsError::Text() const {
  QString Description = OsErrorDescription(Code);
  if (SharingViolation)
    Description = QStringLiteral("le fichier est utilisé par une autre application");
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

QByteArray ReadWholeFile(const QString& Path) {
  TZOsError Error;
  std::unique_ptr<TZFileHandle> File =
      FileSystem().Open(Path, TZAccess::Read, TZShare::ReadWrite, &Error);
  if (!File) ThrowFileError(Error);
  // Read straight into the array; the size is a hint only (the file may change).
  constexpr qint64 KStep = 64 * 1024;
  QByteArray Data;
  Data.resize(std::max<qint64>(File->Size(), 0) + 1);
  qint64 Used = 0;
  for (;;) {
    if (Data.size() - Used < KStep / 4) Data.resize(Data.size() + KStep);
    const qint64 Got = File->Read(Data.data() + Used, Data.size() - Used);
    if (Got < 0) ThrowFileError(File->Error());
    if (Got == 0) break;
    Used += Got;
  }
  Data.resize(Used);
  return Data;
}
