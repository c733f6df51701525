// TZProgressBar: the progress bar of the main window. Its figures are those of the
// running operation (maximum the total, value the part done); with nothing to show,
// 0 of 0 (before the first file, between two files, after the run), it is drawn
// empty, where a plain QProgressBar would draw its animated busy bar.
#pragma once

#include <QProgressBar>

class TZProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  using QProgressBar::QProgressBar;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};
