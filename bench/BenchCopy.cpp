// bench/copy: the engine's Copy of a 256 MiB file in the program's 2 KiB chunks, one
// progress event per chunk formatted into the program's progress line, against `cp`
// of the same file in the same run; and the copy that an installation makes, proving
// the SHA-1 of the bytes it writes. Prints the times and the ratios.
//
//   copy [--size MIB] [--runs N] [--dir FOLDER]
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "hash/ZHash.h"
#include "patcher/report/ZReport.h"
#include "patcher/text/ZTextPatcher.h"
#include "platform/ZFileSystem.h"

namespace {

// Formats every line as the log window would receive it, then drops it.
class TZDropSink final : public TZReportSink {
 public:
  void WriteInfo(const QString& Line) override { FChars += Line.size(); }
  void WriteError(const QString& Line) override { FChars += Line.size(); }
  void Refresh() override {}
  qint64 FChars = 0;
};

// The native file system with Flush() left to the kernel's own write-back: the
// loop's cost alone, without waiting for the disk.
class TZNoSyncFile final : public TZFileHandle {
 public:
  explicit TZNoSyncFile(std::unique_ptr<TZFileHandle> Base) : FBase(std::move(Base)) {}
  qint64 Read(char* Buffer, qint64 Size) override { return FBase->Read(Buffer, Size); }
  bool Write(const char* Data, qint64 Size) override { return FBase->Write(Data, Size); }
  qint64 Size() override { return FBase->Size(); }
  // Success is reported without asking the kernel for anything, so the engine goes on to its next
  // step as after a real flush.
  bool Flush() override { return true; }
  bool Close() override { return FBase->Close(); }

 private:
  std::unique_ptr<TZFileHandle> FBase;
};

class TZNoSyncFileSystem final : public TZFileSystem {
 public:
  bool FileExists(const QString& P) override { return Native().FileExists(P); }
  bool DirExists(const QString& P) override { return Native().DirExists(P); }
  std::unique_ptr<TZFileHandle> Open(const QString& P, TZAccess A, TZShare S,
                                     TZOsError* E) override {
    return Wrap(Native().Open(P, A, S, E));
  }
  std::unique_ptr<TZFileHandle> Create(const QString& P, TZCreate H, TZOsError* E) override {
    return Wrap(Native().Create(P, H, E));
  }
  bool Remove(const QString& P, TZOsError* E) override { return Native().Remove(P, E); }
  bool Rename(const QString& F, const QString& T, bool R, TZOsError* E) override {
    return Native().Rename(F, T, R, E);
  }
  bool IsReadOnly(const QString& P) override { return Native().IsReadOnly(P); }
  bool CopyPermissions(const QString& F, const QString& T, TZOsError* E) override {
    return Native().CopyPermissions(F, T, E);
  }
  bool SyncFolder(const QString&, TZOsError*) override { return true; }
  bool HardLink(const QString& F, const QString& T, TZOsError* E) override {
    return Native().HardLink(F, T, E);
  }
  bool MakeFolder(const QString& P, TZOsError* E) override { return Native().MakeFolder(P, E); }
  bool RemoveFolder(const QString& P, TZOsError* E) override { return Native().RemoveFolder(P, E); }
  bool ListFolder(const QString& F, QStringList* N, TZOsError* E) override {
    return Native().ListFolder(F, N, E);
  }
  TZNameKind NameKind(const QString& P) override { return Native().NameKind(P); }
  std::unique_ptr<TZFileLock> LockFile(const QString& P, bool C, TZOsError* E) override {
    return Native().LockFile(P, C, E);
  }
  qint64 FreeSpace(const QString& F, TZOsError* E) override { return Native().FreeSpace(F, E); }
  qint64 VolumeOf(const QString& P, TZOsError* E) override { return Native().VolumeOf(P, E); }

 private:
  static TZFileSystem& Native() { return NativeFileSystem(); }
  static std::unique_ptr<TZFileHandle> Wrap(std::unique_ptr<TZFileHandle> File) {
    // A failed Open or Create must stay null; a wrapper around nothing would look like an open
    // file and crash on first use.
    if (!File) return nullptr;
    return std::make_unique<TZNoSyncFile>(std::move(File));
  }
};

void WriteSource(const QString& Path, qint64 Size) {
  QFile File(Path);
  if (!File.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(Path));
  QByteArray Block(1 << 20, Qt::Uninitialized);
  quint32 Seed = 12345;
  for (qint64 Done = 0; Done < Size; Done += Block.size()) {
    // A linear congruential generator on a 32-bit unsigned state, which may wrap. The top byte is
    // taken because the low bits of such a generator repeat after short periods. Seed carries on
    // from block to block, so blocks differ, and its fixed start gives the same file each time.
    for (char& C : Block) C = char((Seed = Seed * 1103515245u + 12345u) >> 24);
    File.write(Block.constData(), std::min<qint64>(Block.size(), Size - Done));
  }
}

void SyncFile(const QString& Path) {
  // fsync acts on the file, not on this descriptor's own writes, so a read-only one is enough to
  // flush what cp wrote.
  const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY);
  if (Fd >= 0) {
    ::fsync(Fd);
    ::close(Fd);
  }
}

// Each run starts with no dirty pages, so that write-back of an earlier run's output
// does not compete with the one measured.
void Settle(const QString& Output) {
  QFile::remove(Output);
  ::sync();
}

double TimeCp(const QString& From, const QString& To, bool Sync) {
  Settle(To);
  QElapsedTimer Timer;
  Timer.start();
  if (QProcess::execute(QStringLiteral("cp"), {From, To}) != 0) qFatal("cp failed");
  // Inside the timed span, since the flush is what makes this comparable to the engine's durable
  // copy. The time also holds the start of the cp process.
  if (Sync) SyncFile(To);
  return Timer.nsecsElapsed() / 1e9;
}

// Plain 64 KiB reads and writes, no events, no flush: a simple loop's cost, for scale.
double TimePlainLoop(const QString& From, const QString& To) {
  Settle(To);
  QElapsedTimer Timer;
  Timer.start();
  const int In = ::open(QFile::encodeName(From).constData(), O_RDONLY);
  const int Out = ::open(QFile::encodeName(To).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  alignas(4096) static char Buffer[64 * 1024];
  for (ssize_t Got; (Got = ::read(In, Buffer, sizeof Buffer)) > 0;)
    if (::write(Out, Buffer, size_t(Got)) != Got) qFatal("write failed");
  ::close(In);
  ::close(Out);
  return Timer.nsecsElapsed() / 1e9;
}

double TimeEngine(const QString& From, const QString& To, qint64& Events,
                  const QString& Digest = QString()) {
  Settle(To);
  TZTextPatcher Patcher;
  Patcher.SetBufferSize(2048);
  TZDropSink Sink;
  TZReport Report(Sink);
  Report.Attach(Patcher);
  qint64 Count = 0;
  // The report's own handler, counted on the way.
  auto Progress = Patcher.OnCopyFileProgress();
  Patcher.OnCopyFileProgress() = [&](TZTextPatcher* Sender, qint32 Current, qint32 Total) {
    ++Count;
    Progress(Sender, Current, Total);
  };
  // As the walk proves an added file: a digest of the blocks as they are written.
  TZCopyProof Proof;
  auto Stream = std::make_shared<TZSHA1Stream>();
  if (!Digest.isEmpty())
    Proof = {[Stream](const char* Data, qint64 Size) { Stream->Add(Data, Size); },
             [Stream, Digest] { return Stream->Finish() == Digest; }};
  QElapsedTimer Timer;
  Timer.start();
  Patcher.Copy(From, To, Proof);
  const double Seconds = Timer.nsecsElapsed() / 1e9;
  if (Patcher.LastError() != 0) qFatal("Copy failed");
  Events = Count;
  return Seconds;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  qint64 MiB = 256;
  int Runs = 7;
  QString Folder;
  const QStringList Args = App.arguments();
  for (int I = 1; I + 1 < Args.size(); I += 2) {
    if (Args[I] == QLatin1String("--size")) MiB = Args[I + 1].toLongLong();
    if (Args[I] == QLatin1String("--runs")) Runs = std::max(1, Args[I + 1].toInt());
    if (Args[I] == QLatin1String("--dir")) Folder = Args[I + 1];
  }
  QTemporaryDir Dir(Folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench-copy-XXXXXX")
                                     : Folder + QStringLiteral("/bench-copy-XXXXXX"));
  const QString Source = Dir.filePath(QStringLiteral("source.bin"));
  WriteSource(Source, MiB << 20);
  TimeCp(Source, Dir.filePath(QStringLiteral("warm")), false);  // page cache
  // The runs alternate the tools, so that a busy moment of the machine falls on all of
  // them; each figure is the median of its runs.
  const QString Digest = TZSHA1().HashFile(Source);
  std::vector<double> Cps, CpSyncs, Engines, Proven, Loops, Plains;
  qint64 Events = 0;
  for (int Run = 0; Run < Runs; ++Run) {
    Cps.push_back(TimeCp(Source, Dir.filePath(QStringLiteral("cp.out")), false));
    CpSyncs.push_back(TimeCp(Source, Dir.filePath(QStringLiteral("cps.out")), true));
    Engines.push_back(TimeEngine(Source, Dir.filePath(QStringLiteral("engine.out")), Events));
    Proven.push_back(
        TimeEngine(Source, Dir.filePath(QStringLiteral("proven.out")), Events, Digest));
    TZNoSyncFileSystem NoSync;
    TZScopedFileSystem Scope(NoSync);
    Plains.push_back(TimePlainLoop(Source, Dir.filePath(QStringLiteral("plain.out"))));
    Loops.push_back(TimeEngine(Source, Dir.filePath(QStringLiteral("loop.out")), Events));
  }
  const double Cp = Median(Cps), CpSync = Median(CpSyncs), Engine = Median(Engines),
               Proof = Median(Proven), Loop = Median(Loops), Plain = Median(Plains);
  const double Size = double(MiB);
  std::printf("copy of %lld MiB, chunks of 2048 bytes, %lld progress events, median of %d runs\n",
              static_cast<long long>(MiB), static_cast<long long>(Events), Runs);
  std::printf("  cp               %7.3f s  %7.0f MiB/s\n", Cp, Size / Cp);
  std::printf("  cp + fsync       %7.3f s  %7.0f MiB/s\n", CpSync, Size / CpSync);
  std::printf("  engine Copy      %7.3f s  %7.0f MiB/s  (flushed to disk, then renamed)\n", Engine,
              Size / Engine);
  std::printf("  engine, proven   %7.3f s  %7.0f MiB/s  (the same, SHA-1 of the bytes written)\n",
              Proof, Size / Proof);
  std::printf("  engine, no fsync %7.3f s  %7.0f MiB/s  (the same, the disk left to write-back)\n",
              Loop, Size / Loop);
  std::printf("  read/write 64 KiB %6.3f s  %7.0f MiB/s  (no events, no flush)\n", Plain,
              Size / Plain);
  std::printf("ratio engine / cp + fsync           %.2f  (same durability)\n", Engine / CpSync);
  std::printf("ratio proven engine / cp + fsync    %.2f  (an installation's copy)\n",
              Proof / CpSync);
  std::printf("ratio proven engine / engine        %.2f  (the proof's cost)\n", Proof / Engine);
  std::printf("ratio engine without fsync / cp     %.2f  (same work)\n", Loop / Cp);
  std::printf("ratio read/write 64 KiB / cp       %.2f\n", Plain / Cp);
  std::printf("ratio engine / cp                    %.2f  (cp leaves the data in the page cache)\n",
              Engine / Cp);
  return 0;
}
