// Operating-system error codes (errno on POSIX, GetLastError() on Windows) and their
// French descriptions. One implementation per platform.
#pragma once

#include <QString>

QString OsErrorDescription(int Code);

// The causes that the program names in its own words: a right that the user lacks, a
// volume mounted or protected read-only, a full disk (or an exceeded quota).
enum class TZOsCause { Other, AccessDenied, ReadOnlyVolume, DiskFull };
TZOsCause OsCause(int Code);

#ifdef _WIN32
// Windows: the same, with the system's text asked first in Language (a LANGID) rather
// than in French; when the system has no text in that language, in the user's.
QString OsErrorDescriptionIn(int Code, unsigned Language);
#endif

// The platform's codes for the failures that the program states itself (a refused
// read-only file, a name already taken) and that the test file systems report, so
// that their messages read as the platform's own.
extern const int KOsNotFound;        // ENOENT, ERROR_FILE_NOT_FOUND
extern const int KOsAccessDenied;    // EACCES, ERROR_ACCESS_DENIED
extern const int KOsFileExists;      // EEXIST, ERROR_FILE_EXISTS
extern const int KOsDiskFull;        // ENOSPC, ERROR_DISK_FULL
extern const int KOsSharing;         // EBUSY, ERROR_SHARING_VIOLATION
extern const int KOsIoError;         // EIO, ERROR_IO_DEVICE
extern const int KOsIsFolder;        // EISDIR, ERROR_ACCESS_DENIED
extern const int KOsBadHandle;       // EBADF, ERROR_INVALID_HANDLE
extern const int KOsReadOnlyVolume;  // EROFS, ERROR_WRITE_PROTECT
extern const int KOsFileTooLarge;    // EFBIG, ERROR_FILE_TOO_LARGE
extern const int KOsLinkRefused;     // ELOOP, ERROR_STOPPED_ON_SYMLINK: a link not followed
