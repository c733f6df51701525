#include "tools/ZPatchMaker.h"

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <QTemporaryDir>

#include "patcher/text/ZTextPatcher.h"
#include "testsupport/ZTestUtil.h"
#include "util/ZCodePage.h"

namespace {

// Text (UTF-8 in the source) as the bytes of a file in Encoding, with its mark.
QByteArray In(TZTextEncoding Encoding, const char* Utf8) {
  const QString Text = QString::fromUtf8(Utf8);
  switch (Encoding) {
    case TZTextEncoding::Ansi: return ToAnsi(Text);
    case TZTextEncoding::Utf8: return "\xEF\xBB\xBF" + Text.toUtf8();
    case TZTextEncoding::Utf16LE:
      return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(Text);
    case TZTextEncoding::Utf16BE:
      return QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE).encode(Text);
  }
  return {};
}

// Runs the engine's real Patch with Patch on a file holding Target; returns the result.
QByteArray Patched(const QByteArray& Patch, const QByteArray& Target, int* Errors) {
  QTemporaryDir Dir;
  WriteFileBytes(Dir.filePath("p"), Patch);
  WriteFileBytes(Dir.filePath("t"), Target);
  TZTextPatcher Patcher;
  *Errors = 0;
  Patcher.OnPatchFileError() = [&](auto...) { ++*Errors; };
  Patcher.OnReadPatchError() = [&](auto...) { ++*Errors; };
  Patcher.Patch(Dir.filePath("p"), Dir.filePath("t"));
  return ReadFileBytes(Dir.filePath("t"));
}

using E = TZTextEncoding;

struct TZGoodCase {
  const char* Name;
  QByteArray Original;
  QByteArray Translated;
  TZTextEncoding Patch;  // the patch file's encoding expected
  int Lines;
};

TEST(PatchMaker, PatchesGiveTheTranslationAndBackThroughThePatcher) {
  const TZGoodCase Cases[] = {
      {"ansi", In(E::Ansi, "Quit\r\nNew game\r\nOptions\r\n"),
       In(E::Ansi, "Quitter\r\nNouvelle partie\r\nOptions\r\n"), E::Ansi, 2},
      // A UTF-8 file whose new text Windows-1252 cannot hold: a UTF-8 patch.
      {"utf8_arrow", In(E::Utf8, "Next -> page\r\nKeep\r\n"),
       In(E::Utf8, "Suivant \xE2\x86\x92 page\r\nKeep\r\n"), E::Utf8, 1},
      // A UTF-8 file with French text only: Windows-1252 carries it.
      {"utf8_french", In(E::Utf8, "Arrival\r\n"), In(E::Utf8, "L'arrivée\r\n"), E::Ansi, 1},
      {"utf16le_cjk", In(E::Utf16LE, "a\r\nb\r\n"), In(E::Utf16LE, "a\r\n\xE6\x97\xA5\r\n"),
       E::Utf16LE, 1},
      {"utf16be_narrow_space", In(E::Utf16BE, "Chapter 1:\r\n"),
       In(E::Utf16BE, "Chapitre 1\xE2\x80\xAF:\r\n"), E::Utf16BE, 1},
      {"utf16le_ansi_texts", In(E::Utf16LE, "Harbour\r\n"), In(E::Utf16LE, "Le port\r\n"), E::Ansi,
       1},
      // Lines that look like the patch format's own marks, blanks kept on both ends.
      {"marks_and_blanks", In(E::Ansi, "-- note\r\n@include x\r\n\\path\r\n\t  \"a\"  \r\n>3\r\n"),
       In(E::Ansi, "-- remarque\r\n@inclure x\r\n\\chemin\r\n\t  \"b\"  \r\n>4\r\n"), E::Ansi, 5},
      // A line emptied, an empty line filled, a change of letter case only.
      {"empty_and_case", In(E::Ansi, "x\r\n\r\nQuit\r\n"), In(E::Ansi, "\r\ny\r\nQUIT\r\n"),
       E::Ansi, 3},
      // Bytes that are not UTF-8 in a line the translation leaves alone stay as they are.
      {"invalid_utf8_untouched", In(E::Utf8, "a\r\n") + "\xFF\xFE\r\nb\r\n",
       In(E::Utf8, "A\r\n") + "\xFF\xFE\r\nb\r\n", E::Ansi, 1},
      // Windows-1252's undefined bytes and its C1 range.
      {"ansi_undefined_bytes", "\x81\x8D\r\nok\r\n", "\x81\x8D\x85\r\nok\r\n", E::Ansi, 1},
      // A translated line may read as a line that the translation keeps elsewhere.
      {"text_of_a_line_kept", In(E::Ansi, "Options\r\nSettings\r\n"),
       In(E::Ansi, "Options\r\nOptions\r\n"), E::Ansi, 1},
      // The odd last byte of a UTF-16 file is no text: the patcher writes it back as it is.
      {"utf16le_odd_last_byte", In(E::Utf16LE, "a\r\n") + "x", In(E::Utf16LE, "b\r\n") + "x",
       E::Ansi, 1},
  };
  for (const TZGoodCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TZTextPatches Out;
    QString Reason;
    ASSERT_TRUE(MakeTextPatches(Case.Original, Case.Translated, "scripts\\a.txt", Out, &Reason))
        << Reason.toStdString();
    EXPECT_EQ(Out.PatchEncoding, Case.Patch);
    EXPECT_EQ(Out.LinesChanged, Case.Lines);
    int Errors = -1;
    EXPECT_EQ(Patched(Out.Forward, Case.Original, &Errors), Case.Translated);
    EXPECT_EQ(Errors, 0);
    EXPECT_EQ(Patched(Out.Reverse, Case.Translated, &Errors), Case.Original);
    EXPECT_EQ(Errors, 0);
  }
}

struct TZBadCase {
  const char* Name;
  QByteArray Original;
  QByteArray Translated;
  const char* Reason;  // part of the reason given
};

TEST(PatchMaker, WhatALinePatchCannotCarryIsRefusedWithItsReason) {
  const TZBadCase Cases[] = {
      {"lf_only", "a\nb\n", "A\nb\n", "fins de ligne LF seul (dès la ligne 1)"},
      {"lf_only_translation", "a\r\nb\r\n", "A\nb\n", "fichier traduit a des fins de ligne LF"},
      {"mixed", "a\r\nb\nc\r\n", "A\r\nb\nc\r\n", "la ligne 2 finit par LF seul"},
      {"cr_only", "a\rb\r", "A\rb\r", "fins de ligne CR seul"},
      {"no_final_line_end", "a\r\nb", "A\r\nb", "dernière ligne du fichier d'origine (ligne 2)"},
      {"line_added", "a\r\n", "a\r\nb\r\n", "nombre de lignes change (1 à l'origine, 2"},
      {"line_removed", "a\r\nb\r\n", "a\r\n", "nombre de lignes change"},
      {"lines_swapped", "a\r\nb\r\nc\r\n", "b\r\na\r\nc\r\n",
       "des lignes changent de place (la ligne 1 du fichier traduit est la ligne 2 d'origine)"},
      {"line_moved_down", "a\r\nb\r\nc\r\n", "B\r\nC\r\na\r\n",
       "la ligne 3 du fichier traduit est la ligne 1 d'origine"},
      {"encoding_changed", In(E::Ansi, "é\r\n"), In(E::Utf8, "è\r\n"),
       "l'encodage change (Windows-1252 à l'origine, UTF-8"},
      {"invalid_utf8_changed", In(E::Utf8, "a\r\n") + "b\xC3\r\n",
       In(E::Utf8, "a\r\n") + "c\xC3\r\n",
       "la ligne 2 du fichier d'origine contient des octets qui ne sont pas du UTF-8 valide"},
      // An odd last byte is kept after the lines; the last line must still end.
      {"odd_utf16_no_final_line_end", In(E::Utf16LE, "a\r\nb") + "x",
       In(E::Utf16LE, "a\r\nc") + "x", "dernière ligne du fichier d'origine (ligne 2)"},
  };
  for (const TZBadCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TZTextPatches Out;
    QString Reason;
    EXPECT_FALSE(MakeTextPatches(Case.Original, Case.Translated, "a.txt", Out, &Reason));
    EXPECT_TRUE(Reason.contains(QString::fromUtf8(Case.Reason))) << Reason.toStdString();
  }
}

TEST(PatchMaker, ANulIsWhereThePatcherStopsReading) {
  const struct {
    QByteArray Bytes;
    bool Nul;
  } Cases[] = {
      {"", false},
      {"text\r\n", false},
      {QByteArray("PNG\0\0\x0d", 6), true},
      {In(E::Utf16LE, "ab\r\n"), false},  // zero bytes, no NUL character
      {QByteArray("a\0b\0", 4), true},    // UTF-16 without its mark
      {In(E::Utf8, "a") + QByteArray("\0", 1), true},
      {In(E::Utf16BE, "a") + QByteArray("\0\0", 2), true},
      {In(E::Utf16BE, "a") + QByteArray("\0", 1), false},  // an odd byte is no character
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(HasNulCharacter(Case.Bytes), Case.Nul) << Case.Bytes.toHex().toStdString();
}

}  // namespace
