// Steam's registry value as the program reads it on Windows, set through the registry.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <QTemporaryDir>

#include "platform/ZSteam.h"
#include "platform/ZTestSteam.h"

namespace {

const wchar_t KKey[] = L"Software\\Valve\\Steam";
const wchar_t KValue[] = L"SourceModInstallPath";

void SetRaw(DWORD Type, const void* Data, DWORD Size) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, KKey, KValue, Type, Data, Size), ERROR_SUCCESS);
}

TEST(SteamRegistry, AnswersTheValueAsStored) {
  QTemporaryDir Root;
  TZTestSteam Steam(Root.path());
  Steam.SetValue(QStringLiteral("D:\\Jeux\\Steam\\steamapps\\sourcemods"));
  EXPECT_EQ(SteamSourceModInstallPath(), QStringLiteral("D:\\Jeux\\Steam\\steamapps\\sourcemods"));
  // An expandable string is read as written, never expanded.
  const wchar_t Expandable[] = L"%ProgramFiles%\\Steam\\steamapps\\sourcemods";
  SetRaw(REG_EXPAND_SZ, Expandable, sizeof Expandable);
  EXPECT_EQ(SteamSourceModInstallPath(), QString::fromWCharArray(Expandable));
  // A long value comes back whole.
  const QString Long = QStringLiteral("C:\\") + QString(2000, u'x');
  Steam.SetValue(Long);
  EXPECT_EQ(SteamSourceModInstallPath(), Long);
}

// No folder named: the key or the value missing, a value of another type, an empty one.
TEST(SteamRegistry, MissingKeyOrValueOfAnotherTypeOrEmptyValueIsNone) {
  QTemporaryDir Root;
  TZTestSteam Steam(Root.path());
  const DWORD Number = 7;
  SetRaw(REG_DWORD, &Number, sizeof Number);
  EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
  Steam.SetValue(QString());
  EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
  ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, KKey, KValue), ERROR_SUCCESS);
  EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
  Steam.RemoveSteam();
  EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
  Steam.RemoveValveKey();
  EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
}

}  // namespace
