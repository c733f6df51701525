// For tests: Steam's SourceModInstallPath pointed at a demo (tools/ZDemo.h), through
// the very place that SteamSourceModFolders() reads (platform/ZSteam.h): on POSIX
// HOME at the demo's home, whose .steam/registry.vdf names its sourcemods folder; on
// Windows the value in HKEY_CURRENT_USER\Software\Valve\Steam. One implementation
// per platform; built into the test support library only.
//
// The registry is shared by every process of the user: on Windows, tests that use
// this must not run at the same time (zelt_add_test's STEAM flag says so to CTest).
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

class TZTestSteam {
 public:
  // Makes the lookup answer DemoRoot/sourcemods (DemoRoot made by MakeDemo).
  explicit TZTestSteam(const QString& DemoRoot);
  // Puts back what was there before: HOME, or the registry value and key.
  ~TZTestSteam();
  TZTestSteam(const TZTestSteam&) = delete;
  TZTestSteam& operator=(const TZTestSteam&) = delete;

  // Stores Value as Steam's (empty text: the key with an empty value, which the lookup
  // takes for no Steam).
  void SetValue(const QString& Value);
  // Steam's place without the Valve key: Steam's file holds no Valve section (POSIX),
  // HKEY_CURRENT_USER\Software\Valve is gone (Windows).
  void RemoveValveKey();
  // No Steam at all: no registry file (POSIX), no Steam key (Windows).
  void RemoveSteam();
  // Gives a child process's environment the same Steam.
  void ApplyTo(QProcessEnvironment& Env) const;

 private:
  QString FDemoRoot;
  // What to restore: HOME (POSIX); the old value and which keys existed (Windows).
  // Each platform uses its own part.
  struct TZSaved {
    QByteArray Home;
    bool HadValve = false;
    bool HadKey = false;
    bool HadValue = false;
    QString Value;
  } FSaved;
};
