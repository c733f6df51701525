/*
 * Checks the digests against published vectors and against known values, and the events of
 * HashFile against worked sizes. Each vector goes through the three ways in (byte string, stream,
 * file), which must agree on the same digest. TZEvents records what a hasher raises, so that the
 * failure tests can also show which events did not fire. Files live in temporary folders, and a
 * fault-injecting file system supplies the read error.
 */
#include "hash/ZHash.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "platform/ZFileSystem.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"

namespace {

struct TZVector {
  QByteArray Msg;
  QByteArray Digest;
};

// NIST's byte-oriented SHA-1 vectors ship with python3-cryptography-vectors.
QString FindVectorFile(const QString& Name) {
  // The environment variable comes first, so its folder wins over the installed ones. When it is
  // unset the entry is an empty string, which the loop passes over.
  QStringList Roots{qEnvironmentVariable("ZELT_SHA1_VECTORS")};
  for (const char* Root :
       {"/usr/lib/python3/dist-packages", "/usr/local/lib/python3/dist-packages", "/usr/share"})
    Roots << QString::fromLatin1(Root) + QStringLiteral("/cryptography_vectors");
  for (const QString& Root : Roots) {
    if (Root.isEmpty()) continue;
    QDirIterator It(Root, {Name}, QDir::Files, QDirIterator::Subdirectories);
    if (It.hasNext()) return It.next();
  }
  return {};
}

// Relies on the order within a record: Len, then Msg, then MD, whose line completes the vector.
// Other lines, such as comments and blank ones, match no prefix and are ignored.
std::vector<TZVector> ReadVectors(const QString& Path) {
  std::vector<TZVector> Vectors;
  int Bits = -1;
  QByteArray Msg;
  for (const QByteArray& Raw : ReadFileBytes(Path).split('\n')) {
    const QByteArray Line = Raw.trimmed();
    if (Line.startsWith("Len = ")) Bits = Line.mid(6).toInt();
    // Len counts bits, so Len = 24 keeps 3 bytes. The cut matters for the empty message: with Len
    // = 0 the line still carries a placeholder byte, and left(0) drops it.
    if (Line.startsWith("Msg = ")) Msg = QByteArray::fromHex(Line.mid(6)).left(Bits / 8);
    if (Line.startsWith("MD = ")) Vectors.push_back({Msg, Line.mid(5)});
  }
  return Vectors;
}

class NistVectors : public ::testing::TestWithParam<const char*> {};

// A missing vector file skips only the instance named after it; the other one still runs.
TEST_P(NistVectors, HoldForStringsAndForFilesWithTheSameBytes) {
  const QString Path = FindVectorFile(QString::fromLatin1(GetParam()));
  if (Path.isEmpty())
    GTEST_SKIP() << GetParam() << " not found: install python3-cryptography-vectors "
                 << "(scripts/deps.sh) or point ZELT_SHA1_VECTORS at its folder";
  const std::vector<TZVector> Vectors = ReadVectors(Path);
  // Guards against a parse that finds little or nothing, where the loop below would pass without
  // checking anything.
  ASSERT_GE(Vectors.size(), 64u) << Path.toStdString();
  QTemporaryDir Dir;
  TZSHA1 Hasher;
  for (std::size_t I = 0; I < Vectors.size(); ++I) {
    const TZVector& V = Vectors[I];
    EXPECT_EQ(Hasher.HashStr(V.Msg), V.Digest)
        << "vector " << I << ", " << V.Msg.size() << " bytes";
    // In two pieces cut anywhere, as a copy hands its blocks over.
    TZSHA1Stream Stream;
    // 64 bytes are cut into 27 and 37. For messages of 0, 1 or 2 bytes the cut is 0, so the first
    // piece is empty and that case is covered as well.
    const qsizetype Cut = V.Msg.size() * 3 / 7;
    Stream.Add(V.Msg.constData(), Cut);
    Stream.Add(V.Msg.constData() + Cut, V.Msg.size() - Cut);
    EXPECT_EQ(Stream.Finish(), QString::fromLatin1(V.Digest)) << "stream of vector " << I;
    const QString File = Dir.filePath(QString::number(I));
    WriteFileBytes(File, V.Msg);
    EXPECT_EQ(Hasher.HashFile(File), QString::fromLatin1(V.Digest)) << "file of vector " << I;
  }
}

INSTANTIATE_TEST_SUITE_P(Sha1, NistVectors,
                         ::testing::Values("SHA1ShortMsg.rsp", "SHA1LongMsg.rsp"));

// The amounts start at -1, a value no completion event reports for these files, so an event that
// never came cannot pass for one that reported 0.
struct TZEvents {
  std::vector<std::pair<qint32, qint32>> Progress;
  int Starts = 0;
  int Completes = 0;
  qint32 Readed = -1;
  qint32 Total = -1;
  QString Name;
  // The handlers keep a pointer to this object, so it must stay alive and in place for as long as
  // the hasher may raise events.
  void Attach(TZSHA1& Hasher) {
    Hasher.OnHashFileStart() = [this](TZSHA1*, const QString& F) { ++Starts, Name = F; };
    Hasher.OnHashFileProgress() = [this](TZSHA1*, const QString&, qint32 C, qint32 T) {
      Progress.emplace_back(C, T);
    };
    Hasher.OnHashFileComplete() = [this](TZSHA1*, const QString&, qint32 R, qint32 T) {
      ++Completes, Readed = R, Total = T;
    };
  }
};

struct TZEventCase {
  qint64 Size;
  std::vector<std::pair<qint32, qint32>> Progress;
  qint32 Total;
};

TEST(HashFileEvents, OneProgressPerBlockInKiBRoundedHalfToEven) {
  // For 65537 bytes the second block holds a single byte: 64 KiB and a rest of 1 still round to
  // 64, hence two equal pairs. 3000000 bytes are 45 full blocks and one of 50880 bytes; 2929 KiB
  // and a rest of 704 round up to 2930.
  const TZEventCase Cases[] = {
      {0, {}, 0},               // no read with data: no progress event
      {512, {{0, 0}}, 0},       // exact half of 0 and 1 goes to 0
      {1536, {{2, 2}}, 2},      // 1.5 -> 2
      {2560, {{2, 2}}, 2},      // 2.5 -> 2
      {65536, {{64, 64}}, 64},  // the empty read after a full block fires nothing
      {65537, {{64, 64}, {64, 64}}, 64},
      {3000000, {}, 2930},  // 46 blocks, checked below by count and last
  };
  QTemporaryDir Dir;
  for (const TZEventCase& Case : Cases) {
    const QString File = Dir.filePath(QString::number(Case.Size));
    WriteFileBytes(File, QByteArray(Case.Size, 'z'));
    TZSHA1 Hasher;
    TZEvents Events;
    Events.Attach(Hasher);
    Hasher.HashFile(File);
    SCOPED_TRACE(Case.Size);
    EXPECT_EQ(Events.Starts, 1);
    EXPECT_EQ(Events.Name, File);
    EXPECT_EQ(Events.Completes, 1);
    EXPECT_EQ(Events.Readed, Case.Total);
    EXPECT_EQ(Events.Total, Case.Total);
    if (Case.Size == 3000000) {
      ASSERT_EQ(Events.Progress.size(), 46u);
      EXPECT_EQ(Events.Progress.back(), std::make_pair(2930, 2930));
      EXPECT_EQ(Events.Progress.front(), std::make_pair(64, 2930));
    } else {
      EXPECT_EQ(Events.Progress, Case.Progress);
    }
  }
}

TEST(HashFile, MillionTimesAAcrossManyBlocks) {
  QTemporaryDir Dir;
  WriteFileBytes(Dir.filePath("a"), QByteArray(1000000, 'a'));
  TZSHA1 Hasher;
  const QString Digest = Hasher.HashFile(Dir.filePath("a"));
  EXPECT_EQ(Digest, QStringLiteral("34aa973cd4c4daa4f61eeb2bdbad27316534016f"));
  EXPECT_EQ(Hasher.FilePath(), Dir.filePath("a"));
  // The digest contains letters, so it can differ from its upper-case form only if they are
  // lower-case.
  EXPECT_NE(Digest, Digest.toUpper());
}

TEST(HashFile, OpenFailureThrowsBeforeAnyEvent) {
  QTemporaryDir Dir;
  TZSHA1 Hasher;
  TZEvents Events;
  Events.Attach(Hasher);
  EXPECT_THROW(Hasher.HashFile(Dir.filePath("missing")), EZFileError);
  // A writer elsewhere: the hasher lets others read, not write.
  WriteFileBytes(Dir.filePath("held"), "x");
  QFile Writer(Dir.filePath("held"));
  ASSERT_TRUE(Writer.open(QIODevice::ReadWrite));
  EXPECT_THROW(Hasher.HashFile(Dir.filePath("held")), EZFileError);
  // One recorder serves both failures, and a sum of zero means that neither raised an event of any
  // kind.
  EXPECT_EQ(Events.Starts + Events.Completes + int(Events.Progress.size()), 0);
}

// A read that fails part way is no digest: the bytes read before it would pass for
// the whole file (a changed file taken for a damaged one, or the other way round).
TEST(HashFile, AReadFailingPartWayIsAnErrorNotADigest) {
  QTemporaryDir Dir;
  QByteArray Bytes(3 * 65536, 'q');
  // Offset 70000 lies in the second block, which starts at 65536, so the first block alone does
  // not show the difference.
  Bytes[70000] = 'r';
  WriteFileBytes(Dir.filePath("f"), Bytes);
  TZFaultFileSystem Faults;
  TZScopedFileSystem Scope(Faults);
  Faults.Inject({TZFileOp::Read, QStringLiteral("f"), 1});
  TZSHA1 Hasher;
  TZEvents Events;
  Events.Attach(Hasher);
  EXPECT_THROW(Hasher.HashFile(Dir.filePath("f")), EZFileError);
  // The single progress event places the failure: the first block was read and hashed, and the
  // next read threw.
  EXPECT_EQ(Events.Progress.size(), 1u);
  EXPECT_EQ(Events.Completes, 0);
}

// Finish gives the digest of everything added since the last Finish: a stream serves
// file after file.
TEST(HashStream, FinishStartsAgainFromNoByte) {
  TZSHA1Stream Stream;
  // The digest of no bytes at all: finishing a fresh stream is valid.
  EXPECT_EQ(Stream.Finish(), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
  // The second round repeats the same pieces; anything left over from the first would change its
  // digest. The pieces join to "abc", and the empty one between them must add nothing.
  for (int Round = 0; Round < 2; ++Round) {
    Stream.Add("ab", 2);
    Stream.Add("", 0);
    Stream.Add("c", 1);
    EXPECT_EQ(Stream.Finish(), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d")) << Round;
  }
}

TEST(HashStr, TextIsHashedInWindows1252) {
  TZSHA1 Hasher;
  EXPECT_EQ(Hasher.HashStr(QStringLiteral("abc")),
            QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
  // "é" is the single byte E9, "€" the byte 80: never their UTF-16 code units.
  EXPECT_EQ(Hasher.HashStr(QStringLiteral("é€")),
            QString::fromLatin1(Hasher.HashStr(QByteArray("\xE9\x80"))));
  // Characters the code page lacks all become "?".
  EXPECT_EQ(Hasher.HashStr(QStringLiteral("xΩ")), Hasher.HashStr(QStringLiteral("xж")));
  // The line above shows only that both characters hash alike; this one shows that the shared
  // substitute is the question mark.
  EXPECT_EQ(Hasher.HashStr(QStringLiteral("xΩ")), Hasher.HashStr(QStringLiteral("x?")));
}

TEST(HashStr, EveryByteCountsZeroBytesToo) {
  TZSHA1 Hasher;
  EXPECT_EQ(Hasher.HashStr(QByteArray()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // Hashing that stopped at the zero byte would see just "a" on both sides here, and would also
  // miss the differing last byte in the next check.
  EXPECT_NE(Hasher.HashStr(QByteArray("a\0b", 3)), Hasher.HashStr(QByteArray("a")));
  EXPECT_NE(Hasher.HashStr(QByteArray("a\0b", 3)), Hasher.HashStr(QByteArray("a\0c", 3)));
}

}  // namespace
