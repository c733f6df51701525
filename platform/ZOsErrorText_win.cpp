#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/ZOsErrorText.h"

const int KOsNotFound = ERROR_FILE_NOT_FOUND;
const int KOsAccessDenied = ERROR_ACCESS_DENIED;
const int KOsFileExists = ERROR_FILE_EXISTS;
const int KOsDiskFull = ERROR_DISK_FULL;
const int KOsSharing = ERROR_SHARING_VIOLATION;
const int KOsIoError = ERROR_IO_DEVICE;
const int KOsIsFolder = ERROR_ACCESS_DENIED;  // what CreateFileW says of a folder
const int KOsBadHandle = ERROR_INVALID_HANDLE;
const int KOsFileTooLarge = ERROR_FILE_TOO_LARGE;
// MinGW's headers may lack it: 681.
const int KOsLinkRefused = 681;  // ERROR_STOPPED_ON_SYMLINK
const int KOsReadOnlyVolume = ERROR_WRITE_PROTECT;

// A sharing or lock violation is another program's hold, never one of these.
TZOsCause OsCause(int Code) {
  switch (Code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return TZOsCause::AccessDenied;
    case ERROR_WRITE_PROTECT: return TZOsCause::ReadOnlyVolume;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return TZOsCause::DiskFull;
    default: return TZOsCause::Other;
  }
}

namespace {

// The system's own text in Language, or empty text when it has none in that language.
QString SystemText(DWORD Code, DWORD Language) {
  wchar_t* Buffer = nullptr;
  const DWORD Length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, Code, Language, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
  const QString Text = Length ? QString::fromWCharArray(Buffer, Length).trimmed() : QString();
  if (Buffer) LocalFree(Buffer);
  return Text;
}

}  // namespace

QString OsErrorDescription(int Code) {
  return OsErrorDescriptionIn(Code, MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT));
}

// The failures a player meets most get the same French words on every Windows;
// others take the system's text in the language asked, else in the user's (a Windows
// without French resources has none in French).
QString OsErrorDescriptionIn(int Code, unsigned Language) {
  switch (Code) {
    case 0: return QStringLiteral("erreur inconnue");
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return QStringLiteral("fichier ou dossier introuvable");
    case ERROR_ACCESS_DENIED: return QStringLiteral("accès refusé");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return QStringLiteral("espace disque insuffisant");
    case ERROR_IO_DEVICE:
    case ERROR_CRC: return QStringLiteral("erreur d'entrée/sortie du périphérique");
    case ERROR_WRITE_PROTECT: return QStringLiteral("support protégé en écriture");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return QStringLiteral("le fichier existe déjà");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return QStringLiteral("le fichier est utilisé par une autre application");
    case ERROR_FILENAME_EXCED_RANGE: return QStringLiteral("nom de fichier trop long");
    case ERROR_TOO_MANY_OPEN_FILES: return QStringLiteral("trop de fichiers ouverts");
    case 681: return QStringLiteral("le chemin passe par un lien symbolique");
    case 336: return QStringLiteral("c'est un dossier");  // ERROR_DIRECTORY_NOT_SUPPORTED
    case ERROR_FILE_TOO_LARGE: return QStringLiteral("fichier trop volumineux");
    default: break;
  }
  const DWORD Os = static_cast<DWORD>(Code);
  QString Text = SystemText(Os, Language);
  if (Text.isEmpty()) Text = SystemText(Os, 0);  // the user's language, then English
  return Text.isEmpty() ? QStringLiteral("erreur inconnue") : Text;
}
