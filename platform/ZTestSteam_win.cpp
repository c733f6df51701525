#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <QDir>
#include <stdexcept>
#include <vector>

#include "platform/ZTestSteam.h"

namespace {

const wchar_t KValve[] = L"Software\\Valve";
const wchar_t KKey[] = L"Software\\Valve\\Steam";
const wchar_t KValue[] = L"SourceModInstallPath";

bool KeyExists(const wchar_t* Name) {
  HKEY Key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Name, 0, KEY_QUERY_VALUE, &Key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(Key);
  return true;
}

bool ReadValue(QString* Value) {
  DWORD Size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, KKey, KValue, RRF_RT_REG_SZ, nullptr, nullptr, &Size) !=
      ERROR_SUCCESS)
    return false;
  // Size is in bytes: 10 bytes give 5 characters, plus one spare that stays null.
  std::vector<wchar_t> Buffer(Size / sizeof(wchar_t) + 1, L'\0');
  Size = static_cast<DWORD>(Buffer.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, KKey, KValue, RRF_RT_REG_SZ, nullptr, Buffer.data(), &Size) !=
      ERROR_SUCCESS)
    return false;
  *Value = QString::fromWCharArray(Buffer.data());
  return true;
}

void WriteValue(const QString& Value) {
  const std::wstring Text = Value.toStdWString();
  // The length is in bytes and includes the terminator: a text of 3 characters is stored as 8
  // bytes.
  const LONG Status = RegSetKeyValueW(HKEY_CURRENT_USER, KKey, KValue, REG_SZ, Text.c_str(),
                                      static_cast<DWORD>((Text.size() + 1) * sizeof(wchar_t)));
  if (Status != ERROR_SUCCESS) throw std::runtime_error("cannot set Steam's registry value");
}

}  // namespace

TZTestSteam::TZTestSteam(const QString& DemoRoot) : FDemoRoot(DemoRoot) {
  FSaved.HadValve = KeyExists(KValve);
  FSaved.HadKey = KeyExists(KKey);
  FSaved.HadValue = FSaved.HadKey && ReadValue(&FSaved.Value);
  WriteValue(QDir::toNativeSeparators(FDemoRoot + QStringLiteral("/sourcemods")));
}

TZTestSteam::~TZTestSteam() {
  if (!FSaved.HadValve) {
    RegDeleteTreeW(HKEY_CURRENT_USER, KValve);
    RegDeleteKeyW(HKEY_CURRENT_USER, KValve);
  } else if (!FSaved.HadKey) {
    RegDeleteTreeW(HKEY_CURRENT_USER, KKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, KKey);
  } else if (FSaved.HadValue) {
    WriteValue(FSaved.Value);
  } else {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, KKey, KValue);
  }
}

void TZTestSteam::SetValue(const QString& Value) { WriteValue(Value); }

// RegDeleteTreeW empties a key; RegDeleteKeyW then removes the key itself.
void TZTestSteam::RemoveValveKey() {
  RegDeleteTreeW(HKEY_CURRENT_USER, KValve);
  RegDeleteKeyW(HKEY_CURRENT_USER, KValve);
}

void TZTestSteam::RemoveSteam() {
  RegDeleteTreeW(HKEY_CURRENT_USER, KKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, KKey);
}

void TZTestSteam::ApplyTo(QProcessEnvironment&) const {}  // the registry is the user's
