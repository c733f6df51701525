// For tests: file properties that each platform keeps its own way. One implementation
// per platform; built into the test support library only.
#pragma once

#include <QString>

// An attribute that replacing a file must carry over to the new file: the owner's
// execute bit on POSIX, the hidden attribute on Windows. Both return false on failure.
bool SetKeptAttribute(const QString& Path);
bool HasKeptAttribute(const QString& Path);

// Makes Link a symbolic link to Target. False when the system refuses it, as Windows
// does to a user without the right to create links, or when programs would not see
// the link as one (Wine).
bool MakeSymbolicLink(const QString& Target, const QString& Link);
