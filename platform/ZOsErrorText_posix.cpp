/*
 * Gives errno values their French wording and sorts them into the causes that the program names
 * itself. Both functions are plain switches over the code they are handed and do not read errno,
 * so the caller must save it at the point of failure. The constants are the same numbers under
 * names that other code can use on each platform, so a failure it states itself comes back with
 * the same text.
 */
#include <cerrno>
#include <cstring>

#include "platform/ZOsErrorText.h"

const int KOsNotFound = ENOENT;
const int KOsAccessDenied = EACCES;
const int KOsFileExists = EEXIST;
const int KOsDiskFull = ENOSPC;
const int KOsSharing = EBUSY;
const int KOsIoError = EIO;
const int KOsIsFolder = EISDIR;
const int KOsBadHandle = EBADF;
const int KOsFileTooLarge = EFBIG;
const int KOsLinkRefused = ELOOP;
const int KOsReadOnlyVolume = EROFS;

// EDQUOT counts as DiskFull, so a user over quota gets that cause even while the volume has room.
TZOsCause OsCause(int Code) {
  switch (Code) {
    case EACCES:
    case EPERM: return TZOsCause::AccessDenied;
    case EROFS: return TZOsCause::ReadOnlyVolume;
    case ENOSPC:
    case EDQUOT: return TZOsCause::DiskFull;
    default: return TZOsCause::Other;
  }
}

QString OsErrorDescription(int Code) {
  switch (Code) {
    case 0: return QStringLiteral("erreur inconnue");
    case ENOENT: return QStringLiteral("fichier ou dossier introuvable");
    case EACCES:
    case EPERM: return QStringLiteral("accès refusé");
    case ENOSPC: return QStringLiteral("espace disque insuffisant");
    case EDQUOT: return QStringLiteral("quota disque dépassé");
    case EIO: return QStringLiteral("erreur d'entrée/sortie du périphérique");
    case EROFS: return QStringLiteral("système de fichiers en lecture seule");
    case EEXIST: return QStringLiteral("le fichier existe déjà");
    case EISDIR: return QStringLiteral("c'est un dossier");
    case ENOTDIR: return QStringLiteral("un élément du chemin n'est pas un dossier");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("le fichier est utilisé par une autre application");
    case ENAMETOOLONG: return QStringLiteral("nom de fichier trop long");
    case EMFILE:
    case ENFILE: return QStringLiteral("trop de fichiers ouverts");
    case EFBIG: return QStringLiteral("fichier trop volumineux");
    case ELOOP: return QStringLiteral("le chemin passe par un lien symbolique");
    // The text of strerror follows the process's locale, so codes not listed above may read in
    // another language than French.
    default: return QString::fromLocal8Bit(std::strerror(Code));
  }
}
