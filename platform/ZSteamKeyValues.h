// Steam's KeyValues text format, as in registry.vdf: quoted (or bare) keys, each
// followed by a quoted value or by a section in braces. "//" starts a comment up to
// the end of the line; a condition in brackets ("[$WIN32]", "[!$LINUX]",
// "[$X||$Y]", "[($LINUX)]", "[($X||$Y)&&!$Z]") may follow a key or a value and drops
// the pair when false (or when it is no such expression). Inside
// quotes \\ \" \n \t are escapes (Steam writes the file with escapes on); any other
// backslash stays as it is. Keys compare ignoring letter case; the first of equal
// keys wins.
//
// Pure and widget-free: parses from a byte buffer (UTF-8, optional byte-order mark),
// so it can be fed any bytes. Never throws; damaged input gives false.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct TZKeyValue {
  QString Key;
  QString Value;  // empty for a section
  bool IsSection = false;
  std::vector<TZKeyValue> Children;

  // The first child whose key equals Key ignoring letter case, or nullptr.
  const TZKeyValue* Find(QStringView Name) const;
};

// Parses Bytes into Root (a section without key holding the top-level pairs).
// TrueConditions names the condition symbols that hold ("$LINUX", ...), compared
// ignoring case. On failure returns false and, when Error is given, says where.
bool ParseKeyValues(QByteArrayView Bytes, const QStringList& TrueConditions, TZKeyValue& Root,
                    QString* Error = nullptr);

// The value Registry > HKCU > Software > Valve > Steam > SourceModInstallPath of a
// registry.vdf, as stored (escapes resolved, backslashes kept): none when the file is
// damaged, when the Steam section is missing or when the value is itself a section;
// empty text when the Steam section exists without the value (which the lookup,
// platform/ZSteam.h, takes for no Steam).
std::optional<QString> SourceModPathFromRegistryVdf(QByteArrayView Bytes,
                                                    const QStringList& TrueConditions);
