#include <QDir>
#include <QFile>
#include <stdexcept>

#include "platform/ZTestSteam.h"

namespace {

void WriteRegistryFile(const QString& Home, const QByteArray& Text) {
  QDir().mkpath(Home + QStringLiteral("/.steam"));
  QFile File(Home + QStringLiteral("/.steam/registry.vdf"));
  // A short write counts as a failure too, so a test cannot go on with a truncated file.
  if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Text) != Text.size())
    throw std::runtime_error("cannot write Steam's registry file");
}

}  // namespace

TZTestSteam::TZTestSteam(const QString& DemoRoot) : FDemoRoot(DemoRoot) {
  FSaved.Home = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(FDemoRoot + QStringLiteral("/home")));
}

TZTestSteam::~TZTestSteam() { qputenv("HOME", FSaved.Home); }

void TZTestSteam::SetValue(const QString& Value) {
  WriteRegistryFile(FDemoRoot + QStringLiteral("/home"),
                    "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { "
                    "\"SourceModInstallPath\" \"" +
                        Value.toUtf8() + "\" } } } } }\n");
}

void TZTestSteam::RemoveValveKey() {
  // The file stays well formed and keeps a Software section, so only the Valve entry is missing.
  WriteRegistryFile(FDemoRoot + QStringLiteral("/home"),
                    "\"Registry\"\n{\n\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Other\"\n"
                    "\t\t\t{\n\t\t\t}\n\t\t}\n\t}\n}\n");
}

void TZTestSteam::RemoveSteam() {
  QFile::remove(FDemoRoot + QStringLiteral("/home/.steam/registry.vdf"));
}

void TZTestSteam::ApplyTo(QProcessEnvironment& Env) const {
  Env.insert(QStringLiteral("HOME"), FDemoRoot + QStringLiteral("/home"));
}
