// The INI reader of Convert on any bytes, with the lookups Convert makes, and the
// writer's promise: a value that IniValueText accepts reads back unchanged.
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "patcher/text/ZIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArrayView Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const TZIniFile Ini(Bytes);
  static const QString KKeys[] = {QStringLiteral("Tag"), QStringLiteral("File"),
                                  QStringLiteral("PatchFile"), QStringLiteral("FileSHA1")};
  const qint32 Count = Ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("FilesCount"), -1);
  for (int I = 0; I < 4; ++I) {
    const QString Section = QStringLiteral("FILE_%1").arg(I);
    if (!Ini.SectionExists(Section)) continue;
    for (const QString& Key : KKeys) Ini.ReadString(Section, Key, QStringLiteral("null"));
  }
  (void)Count;

  // Round trip of one value through the writer's quoting.
  const QString Value = QString::fromUtf8(Bytes.first(std::min<qsizetype>(Bytes.size(), 300)));
  QString Text;
  if (IniValueText(Value, Text)) {
    const QByteArray Line = "\xEF\xBB\xBF[S]\r\nK=" + Text.toUtf8() + "\r\n";
    if (TZIniFile(Line).ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()) != Value)
      std::abort();
  }
  return 0;
}
