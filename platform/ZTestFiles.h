// For tests: file properties that each platform keeps its own way. One implementation
// per platform; built into the test support library only.
#pragma once

#include <QString>
#include <optional>

// An attribute that replacing a file must carry over to the new file: the owner's
// execute bit on POSIX, the hidden attribute on Windows. Both return false on failure.
bool SetKeptAttribute(const QString& Path);
bool HasKeptAttribute(const QString& Path);

// Makes Link a symbolic link to Target. False when the system refuses it, as Windows
// does to a user without the right to create links, or when programs would not see
// the link as one (Wine).
bool MakeSymbolicLink(const QString& Target, const QString& Link);

// Makes a FIFO (a named pipe) at Path: false where the system has none (Windows).
bool MakeFifo(const QString& Path);

// POSIX owners: the test runs as the administrator (root), the owner and group of a
// name (not followed), and a change of both. Windows: false, nothing, false.
bool RunningAsAdministrator();
struct TZOwner {
  unsigned User = 0;
  unsigned Group = 0;
  bool operator==(const TZOwner&) const = default;
};
std::optional<TZOwner> OwnerOf(const QString& Path);
bool SetOwner(const QString& Path, TZOwner Owner);
