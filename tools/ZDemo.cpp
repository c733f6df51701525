#include "tools/ZDemo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>

#include "hash/ZHash.h"
#include "tools/ZDataBuilder.h"
#include "util/ZCodePage.h"

namespace {

enum class TZEncoding { Utf8Bom, Utf16LeBom, Cp1252 };

// How the game writes each text file of both trees (res/demo keeps them in UTF-8
// with LF, readable in any editor).
struct TZDemoText {
  const char* Path;  // relative to the game folder
  TZEncoding Encoding;
};

struct TZDemoBinary {
  const char* Target;
  const char* Magic;  // the first bytes, as the real file kind starts
  qint64 Size;
};

// One entry serves a path in both trees, so the original and the translated text get the same
// encoding; MakeTextPatches refuses a pair whose encodings differ. A resource file without an
// entry here stops WriteTexts.
const TZDemoText KTexts[] = {
    {"base.fgd", TZEncoding::Cp1252},
    {"drx.fgd", TZEncoding::Cp1252},
    {"gameinfo.txt", TZEncoding::Cp1252},
    {"maplist.txt", TZEncoding::Cp1252},
    {"lisez-moi_drx_fr.txt", TZEncoding::Cp1252},
    {"resource/drx_english.txt", TZEncoding::Utf16LeBom},
    {"resource/drx_french.txt", TZEncoding::Utf16LeBom},
    {"scripts/chapters.txt", TZEncoding::Cp1252},
    {"scripts/titles.txt", TZEncoding::Utf8Bom},
};

// Written into both games with identical bytes, because Generate depends on nothing but the entry;
// the two trees therefore do not differ in these files.
const TZDemoBinary KGameBinaries[] = {
    {"maps/credits.bsp", "VBSP", 320 * 1024},
    {"maps/drx_01_arrival.bsp", "VBSP", 200 * 1024},
    {"materials/vgui/chapters/chapter1.vtf", "VTF", 48 * 1024},
    {"sound/vo/intro.wav", "RIFF", 96 * 1024},
};

// What the translation adds; large enough that a copy shows its progress for a while.
const TZDemoBinary KTranslationBinaries[] = {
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
  // Existing CR LF pairs go down to LF first; otherwise the later replacement would turn them into
  // CR CR LF.
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Empty text becomes one empty line, and text that already ends with a line end gains no second
  // one.
  if (!Text.endsWith(u'\n')) Text += u'\n';
  Text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  switch (Encoding) {
    case TZEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + Text.toUtf8();
    case TZEncoding::Cp1252: return ToAnsi(Text);
    case TZEncoding::Utf16LeBom: break;
  }
  QByteArray Bytes("\xFF\xFE", 2);
  for (const QChar C : std::as_const(Text)) {
    // Fixes the byte order whatever the machine's own: U+00E9 goes out as E9 00.
    const quint16 Unit = qToLittleEndian(C.unicode());
    Bytes.append(reinterpret_cast<const char*>(&Unit), 2);
  }
  return Bytes;
}

// Seeded from the file's name (FNV-1a), filled by xorshift64*: the same bytes on
// every machine.
QByteArray Generate(const TZDemoBinary& File) {
  quint64 State = 0xcbf29ce484222325ull;
  // The cast keeps a byte above 127 from being sign-extended where char is signed, which would
  // make the seed depend on the platform.
  for (const char* C = File.Target; *C; ++C) State = (State ^ quint8(*C)) * 0x100000001b3ull;
  QByteArray Bytes(File.Size, Qt::Uninitialized);
  for (qint64 I = 0; I < File.Size; ++I) {
    // One generator step serves eight bytes, taken from the low end of the product upwards. The
    // size 3 * 1024 * 1024 + 321 leaves a remainder of 1, so its last step gives a single byte.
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
  // The flush brings out errors of buffered data before success is reported. A parent folder that
  // could not be made shows up here as a failed open.
  if (File.open(QIODevice::WriteOnly | QIODevice::Truncate) && File.write(Bytes) == Bytes.size() &&
      File.flush())
    return true;
  *Error = QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
               .arg(QDir::toNativeSeparators(Path), File.errorString());
  return false;
}

// Writes every text of the resource folder Tree (res/demo/original or translated)
// into Folder, each in its file's encoding.
bool WriteTexts(const QString& Tree, const QString& Folder, QString* Error) {
  // The closing slash counts in Base.size(), so the cut leaves a relative path:
  // ":/demo/original/scripts/titles.txt" gives "scripts/titles.txt".
  const QString Base = QStringLiteral(":/demo/") + Tree + u'/';
  QDirIterator It(Base, QDir::Files, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next().mid(Base.size());
    const auto* Text = std::find_if(std::begin(KTexts), std::end(KTexts), [&](const TZDemoText& T) {
      return Path == QLatin1String(T.Path);
    });
    if (Text == std::end(KTexts)) {
      *Error =
          QStringLiteral("Fichier de démonstration sans encodage connu : %1/%2").arg(Tree, Path);
      return false;
    }
    if (!Write(Folder + Path,
               Encode(Resource((Tree + u'/' + Path).toUtf8().constData()), Text->Encoding), Error))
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
  // Backslashes are doubled before quotes are escaped; the other order would double the backslash
  // that escapes a quote. C:\Demo becomes C:\\Demo.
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

// The data folder made by zelt-pack build from the two games.
bool BuildData(const QString& Original, const QString& Translated, const QString& Data,
               const QString& Version, QString* Error) {
  TZDataBuilder Builder(Original, Translated, Data, Version);
  if (Builder.Build()) return true;
  QStringList Lines;
  for (const TZRefusal& Refusal : Builder.Refusals()) Lines << Refusal.Text();
  *Error = QStringLiteral("Les données de la démonstration ne se construisent pas :\n") +
           Lines.join(u'\n');
  return false;
}

bool CopyInto(const QString& From, const QString& To, QString* Error) {
  QDir().mkpath(QFileInfo(To).absolutePath());
  // QFile::copy does not replace an existing file, so To must be new; MakeDemo starts from an
  // empty folder.
  if (QFile::copy(From, To)) return true;
  *Error = QStringLiteral("Impossible de copier « %1 » vers « %2 »")
               .arg(QDir::toNativeSeparators(From), QDir::toNativeSeparators(To));
  return false;
}

// Folder's files copied below To, at the same relative paths.
bool CopyTree(const QString& From, const QString& To, QString* Error) {
  QDirIterator It(From, QDir::Files, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    if (!CopyInto(Path, To + QDir(From).relativeFilePath(Path), Error)) return false;
  }
  return true;
}

}  // namespace

bool MakeDemoNextVersion(const QString& Dir, QString* Error) {
  const QString Base = QFileInfo(Dir).absoluteFilePath() + u'/';
  const QString Game = Base + QStringLiteral("sourcemods/DRX/");
  const QString Next = Base + QStringLiteral("translated-1.1/");
  if (QFileInfo::exists(Next) || !QFileInfo::exists(Base + QStringLiteral("translated"))) {
    *Error = QStringLiteral(
                 "La version 1.1 de la démonstration se crée dans une démonstration "
                 "neuve (zelt-pack demo) : « %1 »")
                 .arg(QDir::toNativeSeparators(Dir));
    return false;
  }
  if (!CopyTree(Base + QStringLiteral("translated/"), Next, Error)) return false;
  // One more line translated, the read-me rewritten, the voice file dropped, a file in
  // a folder of its own.
  QFile Chapters(Next + QStringLiteral("scripts/chapters.txt"));
  if (!Chapters.open(QIODevice::ReadOnly)) {
    *Error = Chapters.errorString();
    return false;
  }
  QByteArray Text = Chapters.readAll();
  Chapters.close();
  Text.replace(ToAnsi(u"\"4\"\t\"Duskreach\""), ToAnsi(u"\"4\"\t\"Le Crépuscule\""));
  QFile Readme(Next + QStringLiteral("lisez-moi_drx_fr.txt"));
  if (!Readme.open(QIODevice::ReadOnly)) {
    *Error = Readme.errorString();
    return false;
  }
  const QByteArray ReadmeText =
      Readme.readAll() + ToAnsi(u"\r\nVersion 1.1 : le dernier chapitre est traduit.\r\n");
  Readme.close();
  if (!Write(Next + QStringLiteral("scripts/chapters.txt"), Text, Error) ||
      !Write(Next + QStringLiteral("lisez-moi_drx_fr.txt"), ReadmeText, Error) ||
      !Write(Next + QStringLiteral("resource/fr/credits_fr.txt"),
             ToAnsi(u"Traduction française : l'équipe QIVA.\r\n"), Error))
    return false;
  if (!QFile::remove(Next + QStringLiteral("sound/vo/intro_fr.wav"))) {
    *Error = QStringLiteral("Impossible de retirer le fichier de voix de la version 1.1");
    return false;
  }
  return BuildData(Game, Next, Base + QStringLiteral("archive-1.1/DRX"), QStringLiteral("1.1"),
                   Error);
}

QStringList DemoGameFiles() {
  QStringList Files;
  QDirIterator It(QStringLiteral(":/demo/original/"), QDir::Files, QDirIterator::Subdirectories);
  while (It.hasNext()) Files << It.next().mid(QStringLiteral(":/demo/original/").size());
  for (const TZDemoBinary& File : KGameBinaries) Files << QString::fromLatin1(File.Target);
  Files.sort();
  return Files;
}

TZGameVersion DemoGameVersion() {
  // Only the file names are taken from the compiled version; each digest is replaced below.
  TZGameVersion Version = CompiledGameVersion();
  TZSHA1 Hasher;
  for (TZGameVersionFile& File : Version) {
    const QString Target = QString(File.File).replace(u'\\', u'/');
    QByteArray Bytes;
    for (const TZDemoText& Text : KTexts)
      if (QString::fromLatin1(Text.Path) == Target)
        Bytes = Encode(Resource(("original/" + Target).toUtf8().constData()), Text.Encoding);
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
  const QString Translated = Base + QStringLiteral("translated/");
  const QString Data = Base + QStringLiteral("archive/DRX");
  // The translated game: the original one with the translation's files laid over it.
  if (!WriteTexts(QStringLiteral("original"), Game, Error) ||
      !WriteBinaries(Game, KGameBinaries, Error) ||
      !WriteTexts(QStringLiteral("original"), Translated, Error) ||
      !WriteTexts(QStringLiteral("translated"), Translated, Error) ||
      !WriteBinaries(Translated, KGameBinaries, Error) ||
      !WriteBinaries(Translated, KTranslationBinaries, Error))
    return false;
  if (!Write(Base + QStringLiteral("home/.steam/registry.vdf"),
             RegistryVdf(QDir::toNativeSeparators(Base + QStringLiteral("sourcemods"))), Error))
    return false;
  if (!BuildData(Game, Translated, Data, QStringLiteral("1.0"), Error)) return false;
  for (const char* List : {"zelt_install.ini", "zelt_uninstall.ini"}) {
    const QString Name = QString::fromLatin1(List);
    if (!CopyInto(Data + u'/' + Name, Base + QStringLiteral("lists/") + Name, Error)) return false;
  }
  return true;
}
