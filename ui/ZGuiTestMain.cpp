// main() of the widget tests: a QApplication for the widgets (offscreen under CTest),
// then the GoogleTest run.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ZProcess.h"

int main(int argc, char** argv) {
  // CTest sets the platform for the runs, not for listing the tests at build time.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int Result = 0;
  {
    QApplication App(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests re-run this program for the one test, so they see a fresh QApplication.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Result = RUN_ALL_TESTS();
  }
  // As the program itself ends (platform/ZProcess.h).
  EndProcess(Result);
}
