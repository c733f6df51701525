// The program's single-byte code page: Windows-1252 (the French Windows "ANSI"
// code page) on every platform, so that lists, patch files without a byte-order
// mark and saved logs mean the same bytes everywhere.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Bytes to text. Every byte maps to one character (the five bytes that Windows-1252
// leaves undefined map to the C1 controls of the same value, as Windows does).
QString FromAnsi(QByteArrayView Bytes);
// Text to bytes; a character that the code page lacks becomes "?" (one per code point).
QByteArray ToAnsi(QStringView Text);
// The same, appended to Bytes (no intermediate array per call).
void AppendAnsi(QByteArray& Bytes, QStringView Text);
