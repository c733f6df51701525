/*
 * Filters Lines by the "E " prefix; mid(2) turns "E x" into "x".
 */
#include "testsupport/ZRecordingSink.h"

QStringList TZRecordingSink::Errors() const {
  QStringList Found;
  for (const QString& Line : Lines)
    if (Line.startsWith(u"E ")) Found << Line.mid(2);
  return Found;
}
