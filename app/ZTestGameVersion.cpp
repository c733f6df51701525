/*
 * Starts from the compiled version and lets a test manifest overwrite it.
 */
#include "app/ZTestGameVersion.h"

#include "patcher/game/ZGameManifest.h"

TZProgramGameVersion ProgramGameVersion() {
  TZProgramGameVersion Result;
  Result.Version = CompiledGameVersion();
  if (!qEnvironmentVariableIsSet("ZELT_TEST_ANSWERS") ||
      qEnvironmentVariableIsEmpty("ZELT_TEST_GAME_MANIFEST"))
    return Result;
  const QString Manifest = qEnvironmentVariable("ZELT_TEST_GAME_MANIFEST");
  // TestManifest is set only after a successful read; on failure it stays empty, so callers must
  // check Error.
  if (ReadGameManifest(Manifest, Result.Version, Result.Error)) Result.TestManifest = Manifest;
  return Result;
}

QString TestManifestTitleMark() { return QStringLiteral(" [manifeste de test]"); }
