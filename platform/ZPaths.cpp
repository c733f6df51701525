/*
 * Splits a path at one cut, which FileNameStart finds and both FileNameOf and FolderOf use, and
 * tidies a folder typed by hand.
 */
#include "platform/ZPaths.h"

#include <algorithm>

qsizetype FileNameStart(QStringView Path) {
  qsizetype Cut = Path.lastIndexOf(u'/');
#ifdef _WIN32
  Cut = std::max({Cut, Path.lastIndexOf(u'\\'), Path.lastIndexOf(u':')});
#endif
  // With no separator Cut is -1, so the name starts at 0.
  return Cut + 1;
}

QString FileNameOf(const QString& Path) { return Path.mid(FileNameStart(Path)); }

QString TypedFolder(const QString& Text, const QString& Home) {
  QString Folder = Text.trimmed();
  // A lone quote both starts and ends the text; the size check keeps it from counting as a pair.
  if (Folder.size() >= 2 && Folder.startsWith(u'"') && Folder.endsWith(u'"'))
    Folder = Folder.mid(1, Folder.size() - 2).trimmed();
#ifndef _WIN32
  if (Folder == u"~" || Folder.startsWith(u"~/")) Folder.replace(0, 1, Home);
#else
  Q_UNUSED(Home);
#endif
  return Folder;
}

QString FolderOf(const QString& Path) {
  qsizetype End = FileNameStart(Path);
  // The separator itself goes; a drive colon stays ("C:" for "C:name").
  if (End > 0 && Path[End - 1] != u':') --End;
  return Path.left(End);
}
