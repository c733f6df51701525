// The reading step of Patch on any bytes as a patch file, applied to fixed targets
// in each encoding the engine reads (Windows-1252, UTF-8, UTF-16 LE and BE, each
// with its byte-order mark). Checks as in fuzz_patch.
#include <QStringEncoder>
#include "fuzz/ZFuzzCommon.h"
#include "util/ZCodePage.h"

namespace {

QByteArray Encoded(QStringConverter::Encoding Encoding, bool Mark) {
  const QString Text = QString::fromUtf8(
      "\"lang\"\r\n{\r\n\"Quit\"\t\"Quit\"\n\"Options\"\t\"Options\"\r\"Caf\xc3\xa9\"\r\n"
      "\r\nline 7\r\n\xe2\x82\xac \xc5\x93uvre\r\n}");
  QStringEncoder Encoder(Encoding,
                         Mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
  if (Encoding == QStringConverter::Latin1) return ToAnsi(Text);  // stands for Windows-1252
  return Encoder.encode(Text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const QByteArray KTargets[] = {
      Encoded(QStringConverter::Latin1, false), Encoded(QStringConverter::Utf8, true),
      Encoded(QStringConverter::Utf16LE, true), Encoded(QStringConverter::Utf16BE, true)};
  const QByteArray PatchBytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  for (const QByteArray& Target : KTargets) PatchAndCheck(PatchBytes, Target);
  return 0;
}
