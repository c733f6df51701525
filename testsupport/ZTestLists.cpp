/*
 * Adds one file to a data folder and to both of its lists. The file's bytes are written first,
 * then each INI gets a higher count and a new section at its end, and is converted into the data
 * folder. A failed conversion ends the loop at once, with the INI already changed.
 */
#include "testsupport/ZTestLists.h"

#include <QCryptographicHash>

#include "patcher/text/ZTextPatcher.h"
#include "testsupport/ZTestUtil.h"

bool AddFileToLists(const QString& Lists, const QString& Data, const QByteArray& File,
                    const QByteArray& Bytes, QString* Error) {
  WriteFileBytes(Data + u'/' + QString::fromLatin1(File).replace(u'\\', u'/'), Bytes);
  const QByteArray Sha = QCryptographicHash::hash(Bytes, QCryptographicHash::Sha1).toHex();
  for (const char* Name : {"zelt_install", "zelt_uninstall"}) {
    const QString Ini = Lists + u'/' + QString::fromLatin1(Name) + QStringLiteral(".ini");
    QByteArray Text = ReadFileBytes(Ini);
    // The number runs from behind the 11 characters of "FilesCount=" to the carriage return. The
    // old count numbers the new section: 12 becomes 13, and the entry is [FILE_12].
    const qsizetype At = Text.indexOf("FilesCount=") + 11;
    const qsizetype End = Text.indexOf('\r', At);
    const int Count = Text.mid(At, End - At).toInt();
    Text.replace(At, End - At, QByteArray::number(Count + 1));
    Text += "\r\n[FILE_" + QByteArray::number(Count) + "]\r\nTag=" +
            (QByteArray(Name) == "zelt_install" ? "$A" : "$D") + "\r\nFile=" + File +
            "\r\nPatchFile=null\r\nFileSHA1=" + Sha +
            "\r\nPatchFileSHA1=null\r\nFilePatchedSHA1=null\r\n";
    WriteFileBytes(Ini, Text);
    TZTextPatcher Converter;
    Converter.Convert(Ini, Data + u'/' + QString::fromLatin1(Name));
    if (Converter.LastError() != 0) {
      if (Error) *Error = QStringLiteral("%1: error %2").arg(Ini).arg(Converter.LastError());
      return false;
    }
  }
  return true;
}
