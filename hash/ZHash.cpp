/*
 * Turns bytes into SHA-1 digests through OpenSSL's EVP calls in one shared sequence: StartSha1
 * readies a context, updates feed it, and FinishHex closes it and gives the hexadecimal text.
 * File, string and stream hashing all run on these helpers. Check turns a failed step into an
 * exception, and the owning pointer frees the context on that path too.
 */
#include "hash/ZHash.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "platform/ZFileSystem.h"
#include "util/ZCodePage.h"

namespace {

struct TZMdCtxFree {
  void operator()(EVP_MD_CTX* Ctx) const { EVP_MD_CTX_free(Ctx); }
};
using TZMdCtx = std::unique_ptr<EVP_MD_CTX, TZMdCtxFree>;

// A failure here means libcrypto itself is broken (out of memory): not a foreseen
// condition of the program, so it surfaces as an exception.
void Check(int Ok) {
  if (Ok != 1) throw std::runtime_error("OpenSSL SHA-1 failure");
}

TZMdCtx StartSha1() {
  TZMdCtx Ctx(EVP_MD_CTX_new());
  if (!Ctx) throw std::bad_alloc();
  Check(EVP_DigestInit_ex(Ctx.get(), EVP_sha1(), nullptr));
  return Ctx;
}

// Leaves the context finished: it takes no further update until it is initialised again.
QByteArray FinishHex(EVP_MD_CTX* Ctx) {
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Size = 0;
  Check(EVP_DigestFinal_ex(Ctx, Digest, &Size));
  return QByteArray(reinterpret_cast<const char*>(Digest), static_cast<qsizetype>(Size)).toHex();
}

QByteArray DigestOf(const char* Data, qsizetype Size) {
  TZMdCtx Ctx = StartSha1();
  Check(EVP_DigestUpdate(Ctx.get(), Data, static_cast<size_t>(Size)));
  return FinishHex(Ctx.get());
}

}  // namespace

struct TZSHA1Stream::TZContext {
  TZMdCtx Ctx = StartSha1();
};

TZSHA1Stream::TZSHA1Stream() : FContext(std::make_unique<TZContext>()) {}

TZSHA1Stream::~TZSHA1Stream() = default;

void TZSHA1Stream::Add(const char* Data, qint64 Size) {
  // An empty piece never reaches OpenSSL, and a negative size is not cast to a huge size_t.
  if (Size > 0) Check(EVP_DigestUpdate(FContext->Ctx.get(), Data, static_cast<size_t>(Size)));
}

QString TZSHA1Stream::Finish() {
  const QByteArray Hex = FinishHex(FContext->Ctx.get());
  // Without this second initialisation, an Add after Finish would fail.
  Check(EVP_DigestInit_ex(FContext->Ctx.get(), EVP_sha1(), nullptr));
  return QString::fromLatin1(Hex);
}

qint32 KiBRoundedHalfEven(qint64 Bytes) {
  qint64 Whole = Bytes / 1024;
  const qint64 Rest = Bytes % 1024;
  // 1536 bytes give Whole 1 and Rest 512; 1 is odd, so the result is 2. 2560 bytes give Whole 2
  // and the same Rest; 2 is even and stays.
  if (Rest > 512 || (Rest == 512 && (Whole & 1) != 0)) ++Whole;
  return static_cast<qint32>(Whole);
}

QString TZSHA1::HashFile(const QString& FilePath) {
  FFilePath = FilePath;
  TZOsError Error;
  std::unique_ptr<TZFileHandle> File =
      FileSystem().Open(FFilePath, TZAccess::Read, TZShare::Read, &Error);
  if (!File) ThrowFileError(Error);
  const qint64 Size = File->Size();
  if (Size < 0) ThrowFileError(File->Error());
  const qint32 Total = KiBRoundedHalfEven(Size);
  if (FEventHashFileStart) FEventHashFileStart(this, FFilePath);

  TZMdCtx Ctx = StartSha1();
  const std::unique_ptr<char[]> Block(new char[KBlockSize]);
  qint64 Position = 0;
  qint64 Got = 0;
  do {
    Got = File->Read(Block.get(), KBlockSize);
    // A failed read is no digest: the part read so far would pass for the file's.
    if (Got < 0) ThrowFileError(File->Error());
    // A file of exactly 65536 bytes fills the block, so the loop reads again; the empty read stops
    // here, before a second progress event. A shorter block ends the loop without another read.
    if (Got == 0) break;
    Check(EVP_DigestUpdate(Ctx.get(), Block.get(), static_cast<size_t>(Got)));
    Position += Got;
    if (FEventHashFileProgress)
      FEventHashFileProgress(this, FFilePath, KiBRoundedHalfEven(Position), Total);
  } while (Got == KBlockSize);
  const QByteArray Hex = FinishHex(Ctx.get());

  if (FEventHashFileComplete) FEventHashFileComplete(this, FFilePath, Total, Total);
  return QString::fromLatin1(Hex);
}

QString TZSHA1::HashStr(const QString& S) {
  const QByteArray Bytes = ToAnsi(S);
  return QString::fromLatin1(DigestOf(Bytes.constData(), Bytes.size()));
}

QByteArray TZSHA1::HashStr(const QByteArray& S) { return DigestOf(S.constData(), S.size()); }
