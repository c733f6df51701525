// For tests: an entry added to a data folder's lists, as the team adds one by hand to
// the INI sources before converting them again.
#pragma once

#include <QByteArray>
#include <QString>

// Writes Bytes as the data folder's file File (a list path, with backslashes) and adds an
// "$A" entry of it, with its digest, to Lists' zelt_install.ini and a "$D" to its
// zelt_uninstall.ini, both converted again into Data. False (Error set) on failure.
bool AddFileToLists(const QString& Lists, const QString& Data, const QByteArray& File,
                    const QByteArray& Bytes, QString* Error);
