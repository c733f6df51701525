#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/ZOsErrorText.h"

QString OsErrorDescription(int Code) {
  wchar_t* Buffer = nullptr;
  const DWORD Length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(Code), MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
  QString Text = Length ? QString::fromWCharArray(Buffer, Length).trimmed()
                        : QStringLiteral("erreur inconnue");
  if (Buffer) LocalFree(Buffer);
  return Text;
}
