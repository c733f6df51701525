/*
 * Checks the two message tables through their public functions: codes that share a text, codes
 * without one, and some texts compared in full, line breaks included. The literals are written out
 * again here, so changing a message means changing it in both places.
 */
#include "patcher/text/UConst.h"

#include <gtest/gtest.h>

TEST(Messages, SharedAndUnknownTexts) {
  EXPECT_EQ(TextPatcherErrorMessage(3001), TextPatcherErrorMessage(1001));
  EXPECT_EQ(TextPatcherErrorMessage(4001), TextPatcherErrorMessage(1001));
  EXPECT_EQ(TextPatcherErrorMessage(3002), TextPatcherErrorMessage(1005));
  EXPECT_EQ(TextPatcherErrorMessage(4002), TextPatcherErrorMessage(1002));
  // Next to the codes without a message stand the numbers just past a group, 1007 and 6003, and
  // the two ends of quint16, 0 and 65535.
  for (int Code : {0, 5000, 5003, 5006, 1007, 6003, 65535})
    EXPECT_EQ(TextPatcherErrorMessage(quint16(Code)), QStringLiteral("Inconnue")) << Code;
  // 999 and 1003 lie just outside this table; 1003 has a text in the other one, so a mix-up would
  // show.
  for (int Code : {0, 999, 1003})
    EXPECT_EQ(DRPatcherErrorMessage(quint16(Code)), QStringLiteral("Inconnue")) << Code;
}

TEST(Messages, TextsAsTheUserReadsThem) {
  EXPECT_EQ(TextPatcherErrorMessage(1001),
            QStringLiteral("Impossible d'accéder au fichier \"%s\".\nLe fichier est utilisé par "
                           "une autre application"));
  EXPECT_EQ(TextPatcherErrorMessage(2000),
            QStringLiteral("Impossible de charger le patch \"%s\".\nFichier introuvable"));
  EXPECT_EQ(TextPatcherErrorMessage(6001),
            QStringLiteral("Format invalide à la ligne %d dans le fichier patch \"%s\""));
  // The game patcher's table breaks lines with a line feed then a carriage return,
  // and reuses 1000 with another meaning.
  EXPECT_EQ(DRPatcherErrorMessage(1000),
            QStringLiteral("Impossible de localiser le fichier \"%s\".\n\r\n\rFermeture du programme."));
  EXPECT_NE(DRPatcherErrorMessage(1000), TextPatcherErrorMessage(1000));
  EXPECT_TRUE(DRPatcherErrorMessage(1002).endsWith(QStringLiteral("\"lisez-moi.txt\".\n\r\n\rFermeture du programme.")));
}
