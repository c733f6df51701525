// The copy loop of TZTextPatcher::Copy. Progress is told once per chunk of the
// engine's BufferSize, but the bytes move in blocks of many chunks: system calls
// per 2 KiB chunk cost several times what the copy itself does, while an event per
// chunk is cheap. The events carry exactly the figures that a loop reading one chunk
// at a time would give.
#pragma once

#include <functional>

#include "platform/ZFileSystem.h"

// Bytes moved per read and write: the largest multiple of the chunk up to 256 KiB.
// Measured with bench/copy (256 MiB, page cache, ext4): 64 KiB blocks took 1.05 times
// cp + fsync, 256 KiB blocks 0.93; 1 MiB gains nothing more (the buffer leaves the
// processor's cache).
constexpr qint64 KCopyBlockSize = 256 * 1024;

// Bytes in KiB, rounded to the nearest integer, halves to the even neighbour
// (1536 -> 2, 2560 -> 2).
qint32 KiBRounded(qint64 Bytes);

// Reads until Size bytes are in Buffer or the file ends; the count read, or -1 when
// a read fails.
qint64 ReadFully(TZFileHandle& File, char* Buffer, qint64 Size);

// What a copy hands on of the bytes it has written: each block once, in order.
using TZBlockSink = std::function<void(const char* Data, qint64 Size)>;

// Copies the first Size bytes of Source to Target. Progress gets the bytes read so
// far before the first chunk, after each chunk and at the end: 0, Chunk, 2 Chunk,
// ... and Size (once each; Size 0 gives 0 alone). False when a read or a write
// fails or Source ends before Size bytes; the events up to the failing block have
// then been raised.
//
// Written, when given, gets every block after Target took it, the very bytes handed
// to the write, so that a digest of them needs no second read. For a file of more
// than one block it runs on a thread of its own, up to eight blocks behind the copy
// (each in a buffer of its own): a digest costs about as much as the copy itself, and
// the two then take the time of the slower one instead of their sum. Every call has
// returned when CopyInChunks does (whatever way it ends); an exception that Written
// throws stops the calls and comes out of CopyInChunks once the copy's own loop is done.
bool CopyInChunks(TZFileHandle& Source, TZFileHandle& Target, qint64 Size, qint64 Chunk,
                  const std::function<void(qint64 BytesRead)>& Progress,
                  const TZBlockSink& Written = {});
