// TZSHA1: SHA-1 digests of files and strings as 40 lower-case hexadecimal characters.
//
// HashFile reads the file through FileSystem() in blocks of 64 KiB with a single
// buffer per call and raises three optional events (start, one progress event per
// block read, completion) with amounts in KiB, rounded to the nearest integer with
// an exact half going to the even neighbour. A file that cannot be opened makes
// HashFile throw EZFileError before any event fires; a read that fails part way
// throws EZFileError too, without the completion event (the part read is no digest of
// the file). The digest itself comes from OpenSSL (EVP).
//
// TZSHA1Stream is the same digest of bytes handed to it piece by piece, for a caller
// that has them in hand already (a copy that proves what it wrote).
//
// Events are raised synchronously on the calling thread. One thread at a time.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class TZSHA1;

using TZSHA1HashFileStartEvent = std::function<void(TZSHA1* Sender, const QString& Filename)>;
using TZSHA1HashFileProgressEvent =
    std::function<void(TZSHA1* Sender, const QString& Filename, qint32 Current, qint32 Total)>;
using TZSHA1HashFileCompleteEvent = std::function<void(TZSHA1* Sender, const QString& Filename,
                                                       qint32 KBytesReaded, qint32 KBytesTotal)>;

// A byte count in KiB, rounded to the nearest integer, an exact half to the even one.
qint32 KiBRoundedHalfEven(qint64 Bytes);

// The digest of bytes given in order, in pieces of any size. One thread at a time.
class TZSHA1Stream {
 public:
  TZSHA1Stream();
  ~TZSHA1Stream();
  TZSHA1Stream(const TZSHA1Stream&) = delete;
  TZSHA1Stream& operator=(const TZSHA1Stream&) = delete;

  void Add(const char* Data, qint64 Size);
  // The digest of every byte added, in lower-case hexadecimal; the stream then starts
  // again from no byte.
  QString Finish();

 private:
  struct TZContext;
  std::unique_ptr<TZContext> FContext;
};

class TZSHA1 {
 public:
  static constexpr qint64 KBlockSize = 64 * 1024;

  TZSHA1HashFileStartEvent& OnHashFileStart() { return FEventHashFileStart; }
  TZSHA1HashFileProgressEvent& OnHashFileProgress() { return FEventHashFileProgress; }
  TZSHA1HashFileCompleteEvent& OnHashFileComplete() { return FEventHashFileComplete; }

  // The digest of the whole file. Throws EZFileError when it cannot be opened for
  // reading (other programs may read it meanwhile, not write it).
  QString HashFile(const QString& FilePath);
  // The digest of S converted to Windows-1252 (characters the code page lacks
  // become "?"), as the program's lists and data files are written in it.
  QString HashStr(const QString& S);
  // The digest of every byte of S, zero bytes included.
  QByteArray HashStr(const QByteArray& S);

  // The path given to the running or last HashFile call.
  const QString& FilePath() const { return FFilePath; }

 private:
  TZSHA1HashFileStartEvent FEventHashFileStart;
  TZSHA1HashFileProgressEvent FEventHashFileProgress;
  TZSHA1HashFileCompleteEvent FEventHashFileComplete;
  QString FFilePath;
};
