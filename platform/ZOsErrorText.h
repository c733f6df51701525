// French descriptions of operating-system error codes (errno on POSIX,
// GetLastError() on Windows). One implementation per platform.
#pragma once

#include <QString>

QString OsErrorDescription(int Code);
