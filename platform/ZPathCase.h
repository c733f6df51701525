// Whether the platform's file names ignore letter case: Windows ones do, POSIX ones
// do not. Folders are compared with this, or the program could check one folder
// and install into another that differs only in case.
#pragma once

#include <Qt>

#ifdef _WIN32
inline constexpr Qt::CaseSensitivity KFileNameCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity KFileNameCase = Qt::CaseSensitive;
#endif
