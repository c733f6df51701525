// Where Steam keeps source modifications: the value SourceModInstallPath of
// HKEY_CURRENT_USER\Software\Valve\Steam, for every Steam of the user.
//
// Windows: the registry itself, one Steam. Elsewhere: Steam's registry.vdf (Registry >
// HKCU > Software > Valve > Steam), looked for under $HOME at .steam/registry.vdf
// (native Steam), .var/app/com.valvesoftware.Steam/.steam/registry.vdf (Flatpak) and
// snap/steam/common/.steam/registry.vdf (Snap), in that order; each file whose Steam
// section holds a value that is not empty names one folder (a file without it is a
// Steam that is not set up there). A backslash in the value there is a folder
// separator (Steam writes Windows-style paths into it at times).
//
// Flatpak's Steam runs in a sandbox whose home is its own folder
// (~/.var/app/com.valvesoftware.Steam), which it sees at the path of the user's home:
// its values name that folder's contents as /home/<user>/... A value under the real
// home, or under /home/<the home's own name>, is therefore taken beneath the Flatpak
// folder; a value already beneath it, or anywhere else (another disk), as it stands.
#pragma once

#include <QString>
#include <vector>

// Which Steam named a folder.
enum class TZSteamKind {
  Registry,  // Windows' registry
  Native,    // ~/.steam/registry.vdf
  Flatpak,   // ~/.var/app/com.valvesoftware.Steam/.steam/registry.vdf
  Snap,      // ~/snap/steam/common/.steam/registry.vdf
};

struct TZSteamFolder {
  TZSteamKind Kind = TZSteamKind::Registry;
  // The folder for source modifications as this program reaches it, never empty:
  // Windows' value as stored; elsewhere with '/' separators, Flatpak's re-rooted.
  QString SourceMods;
};

// Every Steam that names a folder, in the order above (a folder named twice only
// once); empty when there is none: no key or file, a file or key that cannot be read
// or is damaged, a value of another type, no value or an empty one (a folder named by
// nothing is no Steam folder: the game folder would be the DRX at the root). Never
// throws.
std::vector<TZSteamFolder> SteamSourceModFolders();

// Flatpak's value Value as this program reaches it, for the user's home Home (see
// above): under Home or /home/<Home's last name>, and not already beneath Home's
// Flatpak folder, it is re-rooted there; anything else stays as it is. '/' separators.
QString FlatpakPathOutside(const QString& Value, const QString& Home);
