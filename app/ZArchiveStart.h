// A program started from inside its zip archive: the copy of the program alone that a
// zip viewer (Windows Explorer, opened on the archive) runs from a temporary folder,
// without the data folder that lies beside it in the archive.
#pragma once

#include <QString>

// Whether the program in ProgramDir (the folder of the running program, with either
// separator) looks started from inside its archive rather than from the folder the
// archive was unpacked into. The caller asks only once it knows that no data folder was
// found. True when:
// - a folder of the path is a zip viewer's temporary folder, "Temp<N>_<archive>.zip"
//   (Explorer's form; letter case ignored), which holds the path alone; or
// - ProgramDir or its parent holds a file "ZELT_Install….zip" (the release archive,
//   under any name a browser gave it): the program was taken out of it alone.
bool StartedInsideArchive(const QString& ProgramDir);

// What the player must do instead, in place of the message of a missing data folder.
QString UnpackArchiveFirstMessage();
