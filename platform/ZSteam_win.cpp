#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <vector>

#include "platform/ZSteam.h"

namespace {

// The registry's value as stored; none without the key or the value, or for a value
// of another type.
std::optional<QString> RegistryValue() {
  HKEY Key = nullptr;
  const LONG Opened =
      RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", 0, KEY_QUERY_VALUE, &Key);
  if (Opened == ERROR_FILE_NOT_FOUND || Opened == ERROR_PATH_NOT_FOUND) return std::nullopt;
  if (Opened != ERROR_SUCCESS) return std::nullopt;  // the key exists but cannot be read
  const DWORD Flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  std::optional<QString> Result;
  DWORD Size = 0;
  LONG Status = RegGetValueW(Key, nullptr, L"SourceModInstallPath", Flags, nullptr, nullptr, &Size);
  // The value may grow between the two calls while Steam writes it: ask again then.
  for (int Attempt = 0; Attempt < 4 && Status == ERROR_SUCCESS; ++Attempt) {
    std::vector<wchar_t> Buffer(Size / sizeof(wchar_t) + 1, L'\0');
    DWORD Got = static_cast<DWORD>(Buffer.size() * sizeof(wchar_t));
    Status =
        RegGetValueW(Key, nullptr, L"SourceModInstallPath", Flags, nullptr, Buffer.data(), &Got);
    if (Status == ERROR_SUCCESS) {
      Result = QString::fromWCharArray(Buffer.data());
      break;
    }
    if (Status == ERROR_MORE_DATA) {
      Size = Got;
      Status = ERROR_SUCCESS;
    }
  }
  RegCloseKey(Key);
  return Result;
}

}  // namespace

std::vector<TZSteamFolder> SteamSourceModFolders() {
  // The key without the value, or with an empty one, names no folder.
  const std::optional<QString> Value = RegistryValue();
  if (!Value || Value->isEmpty()) return {};
  return {{TZSteamKind::Registry, *Value}};
}
