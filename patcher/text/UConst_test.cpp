/*
 * Pins the message texts and the rules between them: which codes share a text, which have none,
 * how the reason of a file in use is swapped, and which parts the final dialogs show or leave out.
 * Most expectations repeat the French text in full, and many codes are given as numbers, so a
 * reworded sentence or a renumbered code fails here. Two tests also reach beyond the texts, to
 * KTextFileLimit and to TZTextPatcher::IsCriticalError, which must agree with them.
 */
#include "patcher/text/UConst.h"

#include <gtest/gtest.h>

#include "patcher/text/ZTextFile.h"
#include "patcher/text/ZTextPatcher.h"
#include "platform/ZOsErrorText.h"

TEST(Messages, SharedAndUnknownTexts) {
  EXPECT_EQ(TextPatcherErrorMessage(3001), TextPatcherErrorMessage(1001));
  EXPECT_EQ(TextPatcherErrorMessage(4001), TextPatcherErrorMessage(1001));
  EXPECT_EQ(TextPatcherErrorMessage(3002), TextPatcherErrorMessage(1005));
  EXPECT_EQ(TextPatcherErrorMessage(4002), TextPatcherErrorMessage(1002));
  // 1008, 2011 and 6003 each lie one past the last code of their group, and 65535 is the largest
  // value the type holds. A new code in one of those places needs this list changed.
  for (int Code : {0, 5000, 5003, 5006, 1008, 2011, 6003, 65535})
    EXPECT_EQ(TextPatcherErrorMessage(quint16(Code)), QStringLiteral("Inconnue")) << Code;
  // 1003 has a text in the other table, so "Inconnue" here shows that the lookup does not fall
  // back on it.
  for (int Code : {0, 999, 1003})
    EXPECT_EQ(DRPatcherErrorMessage(quint16(Code)), QStringLiteral("Inconnue")) << Code;
}

// The sentences of the copy's proof and of a text too large name the file, and the
// limit that the engine holds to.
TEST(Messages, DamagedDataAndTextsTooLargeNameTheFileAndTheLimit) {
  EXPECT_TRUE(TextPatcherErrorMessage(ZTPError::CopySourceChanged)
                  .startsWith(QStringLiteral("Le fichier \"%s\" de la traduction est endommagé")));
  // The shift divides by 1048576, turning the engine's limit in bytes into the figure of the
  // sentence, 256. If the constant moves and the text does not, the test fails.
  const QString Limit = QString::number(KTextFileLimit >> 20) + QStringLiteral(" Mo");
  for (const TZTextPatcherError Code :
       {ZTPError::PatchTargetTooLarge, ZTPError::PatchFileTooLarge}) {
    const QString Text = TextPatcherErrorMessage(Code);
    EXPECT_TRUE(Text.contains(QStringLiteral("\"%s\" est trop grand"))) << Code;
    // The word before the number ties the match to its start: "1256 Mo" would contain "256 Mo" but
    // not "pas 256 Mo".
    EXPECT_TRUE(Text.contains(QStringLiteral("pas ") + Limit)) << Code;
    // Having a message does not make a code critical; the engine decides that separately, so it is
    // checked beside the text.
    EXPECT_TRUE(TZTextPatcher::IsCriticalError(Code)) << Code;
  }
  EXPECT_TRUE(TZTextPatcher::IsCriticalError(ZTPError::CopySourceChanged));
}

TEST(Messages, TextsAsTheUserReadsThem) {
  EXPECT_EQ(TextPatcherErrorMessage(1001),
            QStringLiteral("Impossible d'accéder au fichier \"%s\".\nLe fichier est utilisé par "
                           "une autre application"));
  EXPECT_EQ(TextPatcherErrorMessage(2000),
            QStringLiteral("Impossible de charger le patch \"%s\".\nFichier introuvable"));
  // The order of the placeholders matters as much as the words: the report fills the line number
  // first.
  EXPECT_EQ(TextPatcherErrorMessage(6001),
            QStringLiteral("Format invalide à la ligne %d dans le fichier patch \"%s\""));
  // The game patcher's table breaks lines with a line feed then a carriage return,
  // and reuses 1000 with another meaning.
  EXPECT_EQ(
      DRPatcherErrorMessage(1000),
      QStringLiteral("Impossible de localiser le fichier \"%s\".\n\r\n\rFermeture du programme."));
  // The same number asked of both tables must give two texts.
  EXPECT_NE(DRPatcherErrorMessage(1000), TextPatcherErrorMessage(1000));
  EXPECT_TRUE(DRPatcherErrorMessage(1002).endsWith(
      QStringLiteral("\"lisez-moi.txt\".\n\r\n\rFermeture du programme.")));
}

// The reason of an in-use code is the one found, and a failure to write names its cause.
TEST(Messages, TheTrueReasonOfARefusal) {
  struct Case {
    TZFileUse Use;
    const char* SecondLine;
  };
  // Held is the default and keeps the template's sentence, without a full stop; the three others
  // bring their own.
  const Case Cases[] = {
      {TZFileUse::Held, "Le fichier est utilisé par une autre application"},
      {TZFileUse::ReadOnly, "Le fichier est en lecture seule."},
      {TZFileUse::Denied, "Vous n'avez pas les droits nécessaires pour modifier ce fichier."},
      {TZFileUse::ReadOnlyVolume, "Le fichier se trouve sur un disque en lecture seule."},
  };
  // section(u'\n', 1) returns everything after the first line feed, so a leftover of the old
  // reason would show as well. 1001 and 3001 share one template, while 2003 has its own wording
  // and proves that the sentence is found there too.
  for (const Case& C : Cases)
    for (int Code : {1001, 2003, 3001})
      EXPECT_EQ(TextPatcherErrorMessage(quint16(Code), C.Use).section(u'\n', 1),
                QString::fromUtf8(C.SecondLine))
          << Code;
  EXPECT_EQ(OsCauseSentence(KOsDiskFull), QStringLiteral("Le disque est plein."));
  EXPECT_EQ(OsCauseSentence(KOsAccessDenied),
            QStringLiteral("Vous n'avez pas les droits nécessaires pour écrire dans ce dossier."));
  EXPECT_EQ(OsCauseSentence(KOsReadOnlyVolume), QStringLiteral("Le disque est en lecture seule."));
  // Another cause: the system's description, as a sentence.
  const QString Other = OsCauseSentence(KOsIoError);
  // Checks the form and not the words, which belong to the system: a capital first and a full stop
  // last.
  EXPECT_TRUE(Other.at(0).isUpper() && Other.endsWith(u'.')) << Other.toStdString();
  EXPECT_EQ(OsCauseSentence(0), QString());
}

// The error dialog says the first problem first; a missing right gets its own way out,
// not the manual method.
TEST(Messages, TheRunErrorsDialogNamesTheFirstProblem) {
  const QString Problem = QStringLiteral(
      "Impossible de renommer le fichier \"/g/a.txt\".\nVous n'avez pas les droits nécessaires "
      "pour écrire dans ce dossier.");
  for (const bool Install : {true, false}) {
    const QString Plain = RunErrorsMessage(Install);
    EXPECT_TRUE(Plain.contains(QStringLiteral("lisez-moi.txt"))) << Install;
    // Without a first problem, its heading must go too, not just the text after it.
    EXPECT_FALSE(Plain.contains(QStringLiteral("Premier problème"))) << Install;
    const QString Named = RunErrorsMessage(Install, QString(), Problem);
    // The line feed given in Problem must come out as "\n\r", the break used by the rest of the
    // dialog.
    EXPECT_TRUE(Named.contains(QStringLiteral(
        "Premier problème : Impossible de renommer le fichier \"/g/a.txt\".\n\rVous n'avez")))
        << Named.toStdString();
    EXPECT_TRUE(Named.contains(QStringLiteral("lisez-moi.txt")));
    const QString Denied = RunErrorsMessage(Install, QString(), Problem, true);
    // "manuelle" occurs in the advice for an installation and in that for a removal, so one check
    // serves both turns of the loop.
    EXPECT_FALSE(Denied.contains(QStringLiteral("manuelle"))) << Denied.toStdString();
    EXPECT_TRUE(Denied.contains(QStringLiteral("le droit d'écrire dans le dossier du jeu")));
  }
  EXPECT_TRUE(CorruptedDataMessage(QStringLiteral("/d/DRX/patches/titles.patch"))
                  .contains(QStringLiteral("\"/d/DRX/patches/titles.patch\"")));
  // With no file named, the message must still end with its advice.
  EXPECT_TRUE(CorruptedDataMessage().contains(QStringLiteral("puis relancer le programme.")));
}
