// Splitting a path into its folder and its file name, the one way the program does it.
//
// The file name is what follows the last folder separator: "/" everywhere, and on
// Windows also "\" and the colon of a drive ("C:name"). Everything before it is the
// folder part.
#pragma once

#include <QString>

// Where the file name of Path starts (0 when Path has no separator).
qsizetype FileNameStart(QStringView Path);
// The part of Path after its last separator or drive colon (the whole path when it has
// none, "" when it ends with a separator).
QString FileNameOf(const QString& Path);
// The folder part of Path without its last separator: "/a/b" for "/a/b/c.txt", "" for
// "c.txt" and for "/c.txt".
QString FolderOf(const QString& Path);

// A folder as a player types or pastes it: blanks around it go, then one pair of double
// quotes around it (Windows' "Copy as path" adds them) and the blanks inside them; on
// POSIX a leading "~" alone or followed by "/" is the home folder (Home; a
// "~name" stays as typed). Nothing else changes.
QString TypedFolder(const QString& Text, const QString& Home);
