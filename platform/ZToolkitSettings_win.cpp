#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>

#include "platform/ZToolkitSettings.h"

namespace {

const wchar_t* const KStoreKey = L"Software\\QtProject";

// Whether the key was there when the program made its first dialog.
std::optional<bool>& StoreBeforeDialogs() {
  static std::optional<bool> Before;
  return Before;
}

}  // namespace

void KeepToolkitSettingsAway() {
  if (!StoreBeforeDialogs()) StoreBeforeDialogs() = ToolkitSettingsStoreExists();
}

bool ToolkitSettingsStoreExists() {
  HKEY Key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KStoreKey, 0, KEY_READ, &Key) != ERROR_SUCCESS) return false;
  RegCloseKey(Key);
  return true;
}

bool RemoveToolkitSettingsStoreIfOurs() {
  if (StoreBeforeDialogs().value_or(true) || !ToolkitSettingsStoreExists()) return false;
  return RegDeleteTreeW(HKEY_CURRENT_USER, KStoreKey) == ERROR_SUCCESS;
}
