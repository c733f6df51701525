#include "tools/ZDemo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "hash/ZHash.h"
#include "patcher/text/ZTextPatcher.h"
#include "util/ZCodePage.h"

namespace {

enum class TZEncoding { Utf8Bom, Utf16LeBom, Cp1252 };

struct TZDemoText {
  const char* Resource;  // under :/demo (res/demo)
  const char* Target;    // relative to the folder it goes to
  TZEncoding Encoding;
};

struct TZDemoBinary {
  const char* Target;
  const char* Magic;  // the first bytes, as the real file kind starts
  qint64 Size;
};

const TZDemoText KGameTexts[] = {
    {"game/base.fgd", "base.fgd", TZEncoding::Cp1252},
    {"game/drx.fgd", "drx.fgd", TZEncoding::Cp1252},
    {"game/gameinfo.txt", "gameinfo.txt", TZEncoding::Cp1252},
    {"game/maplist.txt", "maplist.txt", TZEncoding::Cp1252},
    {"game/resource/drx_english.txt", "resource/drx_english.txt", TZEncoding::Utf16LeBom},
    {"game/scripts/titles.txt", "scripts/titles.txt", TZEncoding::Utf8Bom},
    {"game/scripts/chapters.txt", "scripts/chapters.txt", TZEncoding::Cp1252},
};

const TZDemoBinary KGameBinaries[] = {
    {"maps/credits.bsp", "VBSP", 320 * 1024},
    {"maps/drx_01_arrival.bsp", "VBSP", 200 * 1024},
    {"materials/vgui/chapters/chapter1.vtf", "VTF", 48 * 1024},
    {"sound/vo/intro.wav", "RIFF", 96 * 1024},
};

const TZDemoText KDataTexts[] = {
    {"data/resource/drx_french.txt", "resource/drx_french.txt", TZEncoding::Utf16LeBom},
    {"data/lisez-moi_drx_fr.txt", "lisez-moi_drx_fr.txt", TZEncoding::Cp1252},
    {"data/patches/drx_english.patch", "patches/drx_english.patch", TZEncoding::Utf8Bom},
    {"data/patches/drx_english.unpatch", "patches/drx_english.unpatch", TZEncoding::Utf8Bom},
    {"data/patches/titles.patch", "patches/titles.patch", TZEncoding::Utf16LeBom},
    {"data/patches/titles.unpatch", "patches/titles.unpatch", TZEncoding::Utf16LeBom},
    {"data/patches/chapters.patch", "patches/chapters.patch", TZEncoding::Cp1252},
    {"data/patches/chapters.unpatch", "patches/chapters.unpatch", TZEncoding::Cp1252},
};

// Large enough that a copy shows its progress for a while.
const TZDemoBinary KDataBinaries[] = {
    {"materials/vgui/chapters/chapter1_fr.vtf", "VTF", 1024 * 1024},
    {"sound/vo/intro_fr.wav", "RIFF", 3 * 1024 * 1024 + 321},
};

QByteArray Resource(const char* Name) {
  QFile File(QStringLiteral(":/demo/") + QString::fromLatin1(Name));
  if (!File.open(QIODevice::ReadOnly)) return {};
  return File.readAll();
}

// UTF-8 text with LF line ends -> the file as the game (and the patcher) writes it:
// every line ended by CR LF, in its encoding with its byte-order mark.
QByteArray Encode(const QByteArray& Utf8, TZEncoding Encoding) {
  QString Text = QString::fromUtf8(Utf8);
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (!Text.endsWith(u'\n')) Text += u'\n';
  Text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  switch (Encoding) {
    case TZEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + Text.toUtf8();
    case TZEncoding::Cp1252: return ToAnsi(Text);
    case TZEncoding::Utf16LeBom: break;
  }
  QByteArray Bytes("\xFF\xFE", 2);
  for (const QChar C : std::as_const(Text)) {
    const quint16 Unit = qToLittleEndian(C.unicode());
    Bytes.append(reinterpret_cast<const char*>(&Unit), 2);
  }
  return Bytes;
}

// Seeded from the file's name (FNV-1a), filled by xorshift64*: the same bytes on
// every machine.
QByteArray Generate(const TZDemoBinary& File) {
  quint64 State = 0xcbf29ce484222325ull;
  for (const char* C = File.Target; *C; ++C) State = (State ^ quint8(*C)) * 0x100000001b3ull;
  QByteArray Bytes(File.Size, Qt::Uninitialized);
  for (qint64 I = 0; I < File.Size; ++I) {
    if (I % 8 == 0) {
      State ^= State >> 12, State ^= State << 25, State ^= State >> 27;
    }
    Bytes[I] = char((State * 0x2545f4914f6cdd1dull) >> (8 * (I % 8)));
  }
  const QByteArray Magic(File.Magic);
  Bytes.replace(0, Magic.size(), Magic);
  return Bytes;
}

bool Write(const QString& Path, const QByteArray& Bytes, QString* Error) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile File(Path);
  if (File.open(QIODevice::WriteOnly | QIODevice::Truncate) && File.write(Bytes) == Bytes.size() &&
      File.flush())
    return true;
  *Error = QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
               .arg(QDir::toNativeSeparators(Path), File.errorString());
  return false;
}

bool WriteTexts(const QString& Folder, const auto& Texts, QString* Error) {
  for (const TZDemoText& Text : Texts) {
    const QByteArray Source = Resource(Text.Resource);
    if (Source.isEmpty()) {
      *Error = QStringLiteral("Ressource de démonstration absente : %1")
                   .arg(QString::fromLatin1(Text.Resource));
      return false;
    }
    if (!Write(Folder + QString::fromLatin1(Text.Target), Encode(Source, Text.Encoding), Error))
      return false;
  }
  return true;
}

bool WriteBinaries(const QString& Folder, const auto& Binaries, QString* Error) {
  for (const TZDemoBinary& File : Binaries)
    if (!Write(Folder + QString::fromLatin1(File.Target), Generate(File), Error)) return false;
  return true;
}

// Steam's own layout: tabs, quoted keys, the machine branch first, other keys around.
QByteArray RegistryVdf(const QString& SourceMods) {
  QString Escaped = SourceMods;
  Escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  const QString Text = QStringLiteral(
      "\"Registry\"\n{\n"
      "\t\"HKLM\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n\t\t\t{\n"
      "\t\t\t\t\"Steam\"\n\t\t\t\t{\n\t\t\t\t\t\"SteamPID\"\t\t\"0\"\n\t\t\t\t}\n"
      "\t\t\t}\n\t\t}\n\t}\n"
      "\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n\t\t\t{\n"
      "\t\t\t\t\"Steam\"\n\t\t\t\t{\n"
      "\t\t\t\t\t\"language\"\t\t\"french\"\n"
      "\t\t\t\t\t\"SourceModInstallPath\"\t\t\"%1\"\n"
      "\t\t\t\t\t\"RunningAppID\"\t\t\"0\"\n"
      "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
  return Text.arg(Escaped).toUtf8();
}

bool ConvertList(const QString& Ini, const QString& Binary, QString* Error) {
  TZTextPatcher Patcher;
  QString Failure;
  Patcher.OnConvertListReadError() = [&](TZTextPatcher*, TZTextPatcherError Code,
                                         const QString& File, const QString& Line) {
    Failure = QStringLiteral("%1 (%2, %3)").arg(Code).arg(File, Line);
  };
  Patcher.OnConvertListWriteError() = [&](TZTextPatcher*, TZTextPatcherError Code,
                                          const QString& File) {
    Failure = QStringLiteral("%1 (%2)").arg(Code).arg(File);
  };
  Patcher.Convert(Ini, Binary);
  Patcher.WaitFor();
  if (Patcher.LastError() == 0 && QFileInfo::exists(Binary)) return true;
  *Error = QStringLiteral("Impossible de convertir la liste « %1 » : %2")
               .arg(QDir::toNativeSeparators(Ini), Failure);
  return false;
}

}  // namespace

QStringList DemoGameFiles() {
  QStringList Files;
  for (const TZDemoText& Text : KGameTexts) Files << QString::fromLatin1(Text.Target);
  for (const TZDemoBinary& File : KGameBinaries) Files << QString::fromLatin1(File.Target);
  Files.sort();
  return Files;
}

TZGameVersion DemoGameVersion() {
  TZGameVersion Version = CompiledGameVersion();
  TZSHA1 Hasher;
  for (TZGameVersionFile& File : Version) {
    const QString Target = QString(File.File).replace(u'\\', u'/');
    QByteArray Bytes;
    for (const TZDemoText& Text : KGameTexts)
      if (QString::fromLatin1(Text.Target) == Target)
        Bytes = Encode(Resource(Text.Resource), Text.Encoding);
    for (const TZDemoBinary& Binary : KGameBinaries)
      if (QString::fromLatin1(Binary.Target) == Target) Bytes = Generate(Binary);
    File.SHA1 = QString::fromLatin1(Hasher.HashStr(Bytes));
  }
  return Version;
}

bool MakeDemo(const QString& Dir, QString* Error) {
  const QDir Root(Dir);
  if (Root.exists() && !Root.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    *Error = QStringLiteral(
                 "Le dossier « %1 » existe déjà et n'est pas vide : la démonstration "
                 "se crée dans un dossier neuf.")
                 .arg(QDir::toNativeSeparators(Dir));
    return false;
  }
  const QString Base = QFileInfo(Dir).absoluteFilePath() + u'/';
  const QString Game = Base + QStringLiteral("sourcemods/DRX/");
  const QString Data = Base + QStringLiteral("archive/DRX/");
  const QString Lists = Base + QStringLiteral("lists/");
  if (!WriteTexts(Game, KGameTexts, Error) || !WriteBinaries(Game, KGameBinaries, Error) ||
      !WriteTexts(Data, KDataTexts, Error) || !WriteBinaries(Data, KDataBinaries, Error))
    return false;
  if (!Write(Base + QStringLiteral("home/.steam/registry.vdf"),
             RegistryVdf(QDir::toNativeSeparators(Base + QStringLiteral("sourcemods"))), Error))
    return false;
  for (const char* List : {"zelt_install", "zelt_uninstall"}) {
    const QString Name = QString::fromLatin1(List);
    const QString Ini = Lists + Name + QStringLiteral(".ini");
    if (!Write(Ini, Resource((Name + QStringLiteral(".ini")).toLatin1().constData()), Error) ||
        !ConvertList(Ini, Data + Name, Error))
      return false;
  }
  return true;
}
