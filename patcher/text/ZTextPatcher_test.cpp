/*
 * Pins down a new patcher's state and which error codes count as critical.
 */
#include "patcher/text/ZTextPatcher.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TextPatcher, StartsEmpty) {
  TZTextPatcher Patcher;
  EXPECT_EQ(Patcher.BufferSize(), 512);
  EXPECT_EQ(Patcher.LastError(), 0);
  EXPECT_TRUE(Patcher.FileHeaders().isEmpty());
}

TEST(TextPatcher, CriticalCodes) {
  for (int Code : {2007, 2008, 4004, 5004, 5005, 6000, 6001, 6002})
    EXPECT_FALSE(TZTextPatcher::IsCriticalError(quint16(Code))) << Code;
  // Code 0, which LastError() gives on a new patcher, is expected to count as critical too.
  for (int Code : {0, 1000, 1004, 1006, 2006, 3002, 4003, 5003, 5006})
    EXPECT_TRUE(TZTextPatcher::IsCriticalError(quint16(Code))) << Code;
}

}  // namespace
