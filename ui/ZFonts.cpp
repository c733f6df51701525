/*
 * Both overloads share one family list, tried in order, so a missing font falls through to the
 * next.
 */
#include "ui/ZFonts.h"

#include <QStringList>

QFont ProgramFont(const QString& Family) {
  QFont F(Family);
  F.setFamilies({Family, QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"),
                 QStringLiteral("Arial"), QStringLiteral("Nimbus Sans")});
  return F;
}

QFont ProgramFont(int PixelSize) {
  QFont F = ProgramFont(QStringLiteral("Tahoma"));
  F.setPixelSize(PixelSize);
  return F;
}
