// The binary file list, byte by byte (docs/list-format.md has the whole layout):
//
//   header, 29 bytes:  Version (1) | Sign length (1) | Sign text (26) | FilesCnt (1)
//   entry, 638 bytes:  Tag      length (1) + text (2)
//                      FFile    length (1) + text (255)
//                      PatchFile length (1) + text (255)
//                      FileSHA1, PatchFileSHA1, FilePatchedSHA1: length (1) + text (40)
//
// Lengths, Version and FilesCnt are plain bytes; texts are stored scrambled and
// padded with zeros up to their field's capacity. A list file is outside input: the
// decoders read only the bytes they are given and refuse a length byte larger than
// its field's capacity instead of trusting it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>

#include "patcher/text/UConst.h"
#include "patcher/text/ZTPTypes.h"
#include "util/ZCodePage.h"

constexpr int KListHeaderSize = 29;
constexpr int KListEntrySize = 638;
constexpr quint8 KListVersion = 1;
// FilesCnt is one byte: a list holds at most this many entries.
constexpr int KListMaxEntries = 255;

// The signature that marks a file as a list of this program (26 characters).
constexpr char16_t KListSignature[] = u"(ZELT:DRX10:LISTE:FICHIER)";
static_assert(sizeof(KListSignature) / sizeof(char16_t) - 1 == 26,
              "the signature has 26 characters");

// The scrambler's four offsets, added to the UTF-16 code units of a text in turn.
// All four are 0: it is the only offset that keeps every printable ASCII character
// and every French letter a character of Windows-1252 (docs/list-format.md has the
// reasoning; ZListFormat_test checks it over every offset).
constexpr std::array<quint16, 4> KListScrambleOffsets = {0, 0, 0, 0};

// The largest FilesCount that Convert looks through. A list holds at most 255
// entries; this leaves room for sparse numbering while bounding the work that a
// hostile count asks for (each missing index is looked for and reported).
constexpr qint32 KIniMaxFilesCount = 65535;

// Adds (Direction +1) or subtracts (-1) the offsets, position 0 of Text taking
// offset 0, modulo 65536.
QString ShiftListText(QStringView Text, int Direction);

// Stores Text (UTF-16) in a field: Windows-1252, cut to the field's capacity.
template <int Capacity>
void AssignListText(TZTPShortString<Capacity>& Field, QStringView Text) {
  Field.Assign(ToAnsi(Text));
}

// Applies Transform (text -> text) to each of the field's texts as the list format
// does: ANSI -> UTF-16 -> Transform -> ANSI, cut to the capacity.
template <int Capacity>
TZTPShortString<Capacity> MapListText(const TZTPShortString<Capacity>& Field,
                                      QString (*Transform)(const QString&)) {
  TZTPShortString<Capacity> Out;
  AssignListText(Out, Transform(FromAnsi(Field.Bytes())));
  return Out;
}
TZTPFileHeader MapListTexts(const TZTPFileHeader& Entry, QString (*Transform)(const QString&));

// Exactly KListHeaderSize / KListEntrySize bytes; the bytes after each text are zero
// whatever the field held there.
QByteArray EncodeListHeader(const TZTPMainHeader& Header);
QByteArray EncodeListEntry(const TZTPFileHeader& Entry);

// Bytes is the start of a list file, cut or not: missing bytes count as zero. False
// when the signature's length byte exceeds its capacity (Header is then untouched).
bool DecodeListHeader(QByteArrayView Bytes, TZTPMainHeader& Header);
// False when Bytes is not exactly one entry long or a length byte exceeds its
// field's capacity (Entry is then untouched).
bool DecodeListEntry(QByteArrayView Bytes, TZTPFileHeader& Entry);

class TZIniFile;

// The INI source form: section "MAIN" with "FilesCount", and one section "FILE_<i>"
// per entry with the keys below. A missing key reads as its default.
QString ListSectionName(int Index);
// Reads the six keys of Section into an all-zero entry, each text cut to its field.
TZTPFileHeader ListEntryFromIni(const TZIniFile& Ini, const QString& Section);
// The INI source form of Entries, Windows-1252 with CR LF line ends, that
// ListEntryFromIni reads back to the same entries. False when a text holds a line
// break, which an INI value cannot carry (Text is then untouched).
bool ListAsIni(const TZTPFileHeaderArr& Entries, QByteArray& Text);
