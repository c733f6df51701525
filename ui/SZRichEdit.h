// The read-only, line-based "rich edit" of the log: every line has its own colour and
// font. It is a QListView over a line model with uniform row heights, so that a log of
// hundreds of thousands of lines costs the same per appended line at the end as at
// the start and shows at once: rows are laid out and painted only when visible.
//
// Because rows are items of a view, selection and copying work on whole lines. A text
// with line breaks (LF, CR or CR LF) becomes one row per piece, all with the same
// attributes. Rows are not wrapped on screen (uniform row heights); a horizontal
// scroll bar reaches the longest line, and each row's tool tip shows it whole.
//
// DisableTheme: opting out registers, once per run, the style hook of TSZRichEdit
// (see TSZRichEdit::StyleHookRegistered). While the hook is registered, every
// TSZRichEdit draws its lines in the colours the program gives them under any
// application style (style sheet, dark palette) and takes the style's edit background
// (palette Base). Without it, under an application style sheet, lines are drawn by the
// style in its own text colour, as for any other item view.
//
// User-interface thread only.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QListView>
#include <vector>

// Character attributes of a line: colour, font name, size in points, style.
struct TZCharAttributes {
  QColor Color;
  QString FontName;
  int FontSize = 8;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;

  QFont Font() const;
  bool operator==(const TZCharAttributes&) const = default;
};

// The lines and their attributes. Lines are stored at once; rows reach the view in
// batches (one insertion per turn of the event loop, or at FlushPending()).
class TZLineModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TZLineModel(QObject* Parent = nullptr);

  void Append(const QString& Line, const TZCharAttributes& Attributes);
  void FlushPending();

  int LineCount() const { return int(FLines.size()); }
  const QString& Line(int Index) const { return FLines[size_t(Index)]; }
  const TZCharAttributes& Attributes(int Index) const;
  const QFont& Font(int Index) const;
  // Width in pixels of the widest line (measured on the longest line of each set of
  // attributes) and the common row height.
  int WidestLine() const { return FWidest; }
  int RowHeight() const { return FRowHeight; }

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;

 private:
  struct TZStyleEntry {
    TZCharAttributes Attributes;
    QFont Font;
    int Longest = -1;  // line with the most characters in this style
    bool Measured = false;
  };
  int StyleIndex(const TZCharAttributes& Attributes);
  void Measure();

  std::vector<QString> FLines;
  std::vector<quint16> FStyleOf;
  std::vector<TZStyleEntry> FStyles;
  int FShown = 0;  // rows the view knows about
  bool FFlushQueued = false;
  int FWidest = 0;
  int FRowHeight = 0;
};

class TSZRichEdit : public QListView {
  Q_OBJECT
  Q_PROPERTY(bool DisableTheme READ DisableTheme WRITE SetDisableTheme)

 public:
  explicit TSZRichEdit(QWidget* Parent = nullptr);

  bool DisableTheme() const { return FDisableTheme; }
  // Same value: nothing happens. Opting out registers the style hook (once per run).
  void SetDisableTheme(bool Value);
  // Applies the opt-out again, then requests a repaint.
  void Invalidate();

  // Appends Text as one line (or one line per piece between line breaks).
  void AppendLine(const QString& Text, const TZCharAttributes& Attributes);
  int LineCount() const { return FModel.LineCount(); }
  const QString& Line(int Index) const { return FModel.Line(Index); }
  const TZCharAttributes& LineAttributes(int Index) const { return FModel.Attributes(Index); }
  TZLineModel& Model() { return FModel; }

  // The selected lines, first to last, joined by LF; empty when nothing is selected.
  QString SelectedText() const;
  bool HasSelection() const;
  void CopySelection() const;  // to the clipboard
  void SelectAllLines();

  // True once a TSZRichEdit opted out in this run; never reset.
  static bool StyleHookRegistered();
  // Lines keep the program's colours (hook registered, or no application style sheet).
  bool DrawsProgramColors() const;

 protected:
  void showEvent(QShowEvent* Event) override;
  // Copy and select-all act on whole lines (the item view alone would copy one).
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void ApplyThemeSetting(bool ThemeAllowed);

  TZLineModel FModel;
  bool FDisableTheme = false;
  bool FDisableOnce = false;
};
