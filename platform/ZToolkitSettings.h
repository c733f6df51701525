// Qt's file dialog keeps settings of its own (its history, its last folder, its column
// sizes) among the user's settings, read when a dialog is made and written when it is
// destroyed: ~/.config/QtProject.conf on POSIX, the registry key
// HKEY_CURRENT_USER\Software\QtProject on Windows. The program writes nothing outside
// the game folder but the log that the player saves, so every file dialog is made
// after KeepToolkitSettingsAway() and destroyed inside a TZToolkitSettingsGuard.
//
// User-interface thread only.
#pragma once

// POSIX: the toolkit's user settings are sent where no file can be made, so that
// nothing is read or written. Windows: the registry has no such place; the first call
// notes whether the toolkit's key (HKEY_CURRENT_USER\Software\QtProject) was there
// before any dialog, since merely opening the settings makes it, and the guard takes
// the dialog's values away again.
void KeepToolkitSettingsAway();

// Windows: whether the toolkit's key exists (without making it). POSIX: false, nothing
// is ever there.
bool ToolkitSettingsStoreExists();
// Windows: removes the toolkit's key with everything in it when no dialog of the
// program had been made while the key was there (see KeepToolkitSettingsAway); true
// when it is so gone. POSIX: false.
bool RemoveToolkitSettingsStoreIfOurs();

// While it lives, remembers whether the file dialog's settings were there; destroyed,
// it removes those that appeared in the meantime (on Windows the whole key, when the
// program's dialogs made it).
class TZToolkitSettingsGuard {
 public:
  TZToolkitSettingsGuard();
  ~TZToolkitSettingsGuard();
  TZToolkitSettingsGuard(const TZToolkitSettingsGuard&) = delete;
  TZToolkitSettingsGuard& operator=(const TZToolkitSettingsGuard&) = delete;

 private:
  bool FWasThere;
};
