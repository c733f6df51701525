// Where Steam keeps source modifications: the value SourceModInstallPath of
// HKEY_CURRENT_USER\Software\Valve\Steam.
//
// Windows: the registry itself. Elsewhere: Steam's registry.vdf (Registry > HKCU >
// Software > Valve > Steam), looked for under $HOME at .steam/registry.vdf (native
// Steam), .var/app/com.valvesoftware.Steam/.steam/registry.vdf (Flatpak) and
// snap/steam/common/.steam/registry.vdf (Snap), in that order; the first file whose
// Steam section holds a value that is not empty answers (a file without it is a Steam
// that is not set up there: the next one is tried). A backslash in the value there is
// a folder separator (Steam writes Windows-style paths into it at times).
#pragma once

#include <QString>
#include <optional>

// The folder as stored, never empty; none when the Steam key is missing or cannot be
// read (no file, unreadable or damaged file, value of another type) and when it holds
// no value or an empty one: a folder named by nothing is no Steam folder (the game
// folder would be the DRX at the root). Never throws.
std::optional<QString> SteamSourceModInstallPath();
