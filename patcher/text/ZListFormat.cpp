/*
 * List headers and entries are turned into records of fixed size and back, and entries also into
 * INI text and back. Put and Take mirror each other for one field, and the encoders and decoders
 * call them in the same field order. The codecs store texts as they find them; a caller that wants
 * them scrambled runs the entry through MapListTexts first. The INI half pairs keys with fields by
 * index, so KEntryKeys, Texts and ListEntryFromIni must keep one order.
 */
#include "patcher/text/ZListFormat.h"

#include "patcher/text/ZIniFile.h"
#include "util/ZCodePage.h"

namespace {

// Writes 1 + Capacity bytes whatever the text length: three characters in a field of 40 give the
// byte 3, the text and 37 zeros.
template <int Capacity>
void Put(QByteArray& Out, const TZTPShortString<Capacity>& Field) {
  const QByteArray Text = Field.Bytes();
  Out.append(static_cast<char>(Text.size()));
  Out.append(Text);
  Out.append(Capacity - Text.size(), '\0');
}

// Reads one field at Pos of Bytes (which holds at least 1 + Capacity bytes there).
template <int Capacity>
bool Take(QByteArrayView Bytes, qsizetype& Pos, TZTPShortString<Capacity>& Field) {
  // The cast matters where char is signed: a length byte of 200 would otherwise read as -56 and
  // pass the check below.
  const auto Length = static_cast<quint8>(Bytes[Pos]);
  if (Length > Capacity) return false;
  Field.Assign(Bytes.sliced(Pos + 1, Length));
  // Pos steps over the whole field, padding included, and moves only on success.
  Pos += 1 + Capacity;
  return true;
}

}  // namespace

QString ShiftListText(QStringView Text, int Direction) {
  QString Out(Text.size(), Qt::Uninitialized);
  for (qsizetype P = 0; P < Text.size(); ++P) {
    // The mask wraps a sum that leaves the 16-bit range, so -1 becomes 65535 and the opposite
    // Direction restores the unit. With all offsets at 0 the text comes back unchanged.
    const int Offset = KListScrambleOffsets[static_cast<std::size_t>(P % 4)] * Direction;
    Out[P] = QChar(static_cast<char16_t>((Text[P].unicode() + Offset) & 0xFFFF));
  }
  return Out;
}

TZTPFileHeader MapListTexts(const TZTPFileHeader& Entry, QString (*Transform)(const QString&)) {
  TZTPFileHeader Out;
  Out.Tag = MapListText(Entry.Tag, Transform);
  Out.FFile = MapListText(Entry.FFile, Transform);
  Out.PatchFile = MapListText(Entry.PatchFile, Transform);
  Out.FileSHA1 = MapListText(Entry.FileSHA1, Transform);
  Out.PatchFileSHA1 = MapListText(Entry.PatchFileSHA1, Transform);
  Out.FilePatchedSHA1 = MapListText(Entry.FilePatchedSHA1, Transform);
  return Out;
}

QByteArray EncodeListHeader(const TZTPMainHeader& Header) {
  QByteArray Out;
  Out.reserve(KListHeaderSize);
  Out.append(static_cast<char>(Header.Version));
  Put(Out, Header.Sign);
  Out.append(static_cast<char>(Header.FilesCnt));
  return Out;
}

QByteArray EncodeListEntry(const TZTPFileHeader& Entry) {
  QByteArray Out;
  Out.reserve(KListEntrySize);
  Put(Out, Entry.Tag);
  Put(Out, Entry.FFile);
  Put(Out, Entry.PatchFile);
  Put(Out, Entry.FileSHA1);
  Put(Out, Entry.PatchFileSHA1);
  Put(Out, Entry.FilePatchedSHA1);
  return Out;
}

bool DecodeListHeader(QByteArrayView Bytes, TZTPMainHeader& Header) {
  // A short input is filled up with zeros so that the fixed positions below exist. Ten bytes get
  // 19 zeros, and FilesCnt then reads as 0. Even an empty input succeeds, so the caller has to
  // check Version and Sign itself.
  QByteArray Full = Bytes.first(std::min<qsizetype>(Bytes.size(), KListHeaderSize)).toByteArray();
  Full.append(KListHeaderSize - Full.size(), '\0');
  TZTPMainHeader Read;
  qsizetype Pos = 1;
  Read.Version = static_cast<quint8>(Full[0]);
  if (!Take(QByteArrayView(Full), Pos, Read.Sign)) return false;
  // Pos is now 28, the last byte: 1 for Version plus 27 for the signature field.
  Read.FilesCnt = static_cast<quint8>(Full[Pos]);
  Header = Read;
  return true;
}

bool DecodeListEntry(QByteArrayView Bytes, TZTPFileHeader& Entry) {
  // Take does not check how many bytes are left; this exact size, 3 + 2 * 256 + 3 * 41 = 638,
  // keeps its reads in range.
  if (Bytes.size() != KListEntrySize) return false;
  TZTPFileHeader Read;
  qsizetype Pos = 0;
  // The && chain runs left to right and stops at the first bad length, so each Take starts where
  // the one before it ended.
  const bool Ok = Take(Bytes, Pos, Read.Tag) && Take(Bytes, Pos, Read.FFile) &&
                  Take(Bytes, Pos, Read.PatchFile) && Take(Bytes, Pos, Read.FileSHA1) &&
                  Take(Bytes, Pos, Read.PatchFileSHA1) && Take(Bytes, Pos, Read.FilePatchedSHA1);
  if (Ok) Entry = Read;
  return Ok;
}

namespace {

struct TZIniKey {
  const char16_t* Name;
  const char16_t* Default;
};
// In the order of the entry's fields.
constexpr TZIniKey KEntryKeys[] = {
    {u"Tag", u"-1"},        {u"File", u"null"},          {u"PatchFile", u"null"},
    {u"FileSHA1", u"null"}, {u"PatchFileSHA1", u"null"}, {u"FilePatchedSHA1", u"null"},
};

QString KeyName(int Field) { return QString::fromUtf16(KEntryKeys[Field].Name); }

QString Read(const TZIniFile& Ini, const QString& Section, int Field) {
  return Ini.ReadString(Section, KeyName(Field), QString::fromUtf16(KEntryKeys[Field].Default));
}

// ListAsIni uses the position in this list as the index into KEntryKeys.
QList<QByteArray> Texts(const TZTPFileHeader& Entry) {
  return {Entry.Tag.Bytes(),      Entry.FFile.Bytes(),         Entry.PatchFile.Bytes(),
          Entry.FileSHA1.Bytes(), Entry.PatchFileSHA1.Bytes(), Entry.FilePatchedSHA1.Bytes()};
}

}  // namespace

QString ListSectionName(int Index) { return QStringLiteral("FILE_") + QString::number(Index); }

// The numbers are indexes into KEntryKeys. A missing key stores its default as ordinary text, such
// as "null".
TZTPFileHeader ListEntryFromIni(const TZIniFile& Ini, const QString& Section) {
  TZTPFileHeader Entry;
  AssignListText(Entry.Tag, Read(Ini, Section, 0));
  AssignListText(Entry.FFile, Read(Ini, Section, 1));
  AssignListText(Entry.PatchFile, Read(Ini, Section, 2));
  AssignListText(Entry.FileSHA1, Read(Ini, Section, 3));
  AssignListText(Entry.PatchFileSHA1, Read(Ini, Section, 4));
  AssignListText(Entry.FilePatchedSHA1, Read(Ini, Section, 5));
  return Entry;
}

// The text is built in UTF-16 and converted once at the end, so a failure midway leaves the
// caller's Text alone. No entries give just the MAIN section with FilesCount=0.
bool ListAsIni(const TZTPFileHeaderArr& Entries, QByteArray& Text) {
  QString Out = QStringLiteral("[MAIN]\r\nFilesCount=%1\r\n").arg(Entries.size());
  for (qsizetype I = 0; I < Entries.size(); ++I) {
    Out += QStringLiteral("\r\n[") + ListSectionName(static_cast<int>(I)) + QStringLiteral("]\r\n");
    const QList<QByteArray> Values = Texts(Entries[I]);
    // Every key is written, even for an empty text: "File=" reads back as empty, while a left-out
    // key would read back as "null".
    for (int Field = 0; Field < Values.size(); ++Field) {
      QString Value;
      if (!IniValueText(FromAnsi(Values[Field]), Value)) return false;
      Out += KeyName(Field) + u'=' + Value + QStringLiteral("\r\n");
    }
  }
  Text = ToAnsi(Out);
  return true;
}
