// The INI source form of a file list, read by the rules of the Windows INI reader
// that list authors know:
//  - section and key names ignore letter case; blanks around names and values are
//    dropped; a value wrapped in double (or single) quotes loses them;
//  - a section's name ends at the last "]" of its line, and a line that opens with "["
//    without any "]" starts no section (it is read as a key line of the current one);
//  - a line whose first non-blank character is ";" is a comment; a ";" elsewhere
//    belongs to the value; a line without "=" inside a section is skipped (it names
//    no key, so it hides no later key of the same name);
//  - the first of two equal keys wins, and so does the first of two sections of the
//    same name (the later one is not read at all);
//  - the text is Windows-1252, or UTF-8 / UTF-16 when the file starts with their
//    byte-order mark; lines end with CR LF, LF or CR.
// The reader works on bytes in memory: callers read the file through the seam.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <map>

class TZIniFile {
 public:
  explicit TZIniFile(QByteArrayView Bytes);

  // True when the file has a line "[Section]" (a section without keys counts).
  bool SectionExists(const QString& Section) const;
  // The value of Key in Section, or Default when either is missing.
  QString ReadString(const QString& Section, const QString& Key, const QString& Default) const;
  // The value as a decimal integer (optional sign, 32-bit), or Default when it is
  // missing or is not such an integer.
  qint32 ReadInteger(const QString& Section, const QString& Key, qint32 Default) const;

 private:
  using TZKeys = std::map<QString, QString>;
  void ParseLine(QStringView Line, TZKeys*& Current);

  std::map<QString, TZKeys> FSections;  // names folded to one letter case
};

// The text to write after "Key=" so that TZIniFile reads Value back unchanged:
// Value itself, or Value in double quotes when blanks around it or quotes at both
// ends would otherwise be lost. False (Text untouched) when Value holds a line
// break, which no INI line can carry.
bool IniValueText(const QString& Value, QString& Text);
