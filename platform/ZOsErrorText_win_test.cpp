// The system's own texts for the error codes the program does not word itself.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/ZOsErrorText.h"

namespace {

// The switch answers these codes before the system is asked, so the exact words hold whatever the
// language of Windows.
TEST(OsErrorText, CommonFailuresHaveTheProgramsFrenchWords) {
  EXPECT_EQ(OsErrorDescription(ERROR_ACCESS_DENIED), QStringLiteral("accès refusé"));
  EXPECT_EQ(OsErrorDescription(ERROR_SHARING_VIOLATION),
            QStringLiteral("le fichier est utilisé par une autre application"));
  EXPECT_EQ(OsErrorDescription(ERROR_DISK_FULL), QStringLiteral("espace disque insuffisant"));
  EXPECT_EQ(OsErrorDescription(0), QStringLiteral("erreur inconnue"));
}

// A Windows without French texts still names the failure, in the user's language.
TEST(OsErrorText, OtherCodesTakeTheSystemsTextAndAnotherLanguageWhenOneIsMissing) {
  const DWORD Missing = MAKELANGID(LANG_INUKTITUT, SUBLANG_DEFAULT);
  wchar_t Probe[256];
  // Proves the premise first: a length of 0 means no text in exactly this language, so the call
  // below has to take the second lookup, with language 0.
  ASSERT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_INVALID_FUNCTION, Missing, Probe, 256, nullptr),
            0u)
      << "this system has texts in that language: pick another";
  const QString Text = OsErrorDescriptionIn(ERROR_INVALID_FUNCTION, Missing);
  EXPECT_FALSE(Text.isEmpty());
  // These words are the last resort when both lookups come back empty, so any other text shows
  // that the second one worked.
  EXPECT_NE(Text, QStringLiteral("erreur inconnue"));
  const QString French = OsErrorDescription(ERROR_INVALID_FUNCTION);
  EXPECT_FALSE(French.isEmpty());
  EXPECT_NE(French, QStringLiteral("erreur inconnue"));
  // System messages end with a line break, which SystemText trims.
  EXPECT_FALSE(French.endsWith(u'\n') || French.endsWith(u'\r'));
}

}  // namespace
