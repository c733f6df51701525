#include "ui/ZFonts.h"

#include <QApplication>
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

void UseProgramFontForEveryWindow() {
  QFont Font = ProgramFont(QStringLiteral("Tahoma"));
  Font.setPointSizeF(QApplication::font().pointSizeF());
  QApplication::setFont(Font);
}
