#include "ui/SZRichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <stdexcept>

#include "ui/ZFonts.h"

namespace {

// The style engine's hooks: the control classes that have one. A class gets at most
// one; a second registration is a programming error, as with any style engine.
std::vector<const QMetaObject*>& RegisteredHooks() {
  static std::vector<const QMetaObject*> Hooks;
  return Hooks;
}

bool HasStyleHook(const QMetaObject* Class) {
  const auto& Hooks = RegisteredHooks();
  return std::find(Hooks.begin(), Hooks.end(), Class) != Hooks.end();
}

void RegisterStyleHook(const QMetaObject* Class) {
  if (HasStyleHook(Class))
    throw std::logic_error(std::string("style hook already registered for ") + Class->className());
  RegisteredHooks().push_back(Class);
}

bool StyleServicesEnabled() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

bool ApplicationStyleActive() {
  const auto* App = qobject_cast<QApplication*>(QCoreApplication::instance());
  return App && !App->styleSheet().isEmpty();
}

// Pixels left and right of the text of a row.
constexpr int KTextMargin = 3;

// Paints a row: the selection highlight, then the text with the line's own font and,
// while the view keeps program colours, the line's own colour.
class TZLineDelegate : public QStyledItemDelegate {
 public:
  TZLineDelegate(TSZRichEdit* View) : QStyledItemDelegate(View), FView(View) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Uniform rows: every row is as wide as the widest line, so the horizontal scroll
    // bar reaches it.
    const TZLineModel& M = FView->Model();
    return QSize(M.WidestLine() + 2 * KTextMargin, M.RowHeight());
  }

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    const int Row = Index.row();
    const TZLineModel& M = FView->Model();
    const bool Selected = Option.state & QStyle::State_Selected;
    const QPalette& Pal = Option.palette;
    if (Selected) Painter->fillRect(Option.rect, Pal.brush(QPalette::Highlight));
    const QRect TextRect = Option.rect.adjusted(KTextMargin, 0, -KTextMargin, 0);
    const int Flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    Painter->setFont(M.Font(Row));
    if (FView->DrawsProgramColors()) {
      Painter->setPen(Selected ? Pal.color(QPalette::HighlightedText) : M.Attributes(Row).Color);
      Painter->drawText(TextRect, Flags, M.Line(Row));
    } else {
      FView->style()->drawItemText(Painter, TextRect, Flags, Pal, FView->isEnabled(), M.Line(Row),
                                   Selected ? QPalette::HighlightedText : QPalette::Text);
    }
  }

 private:
  TSZRichEdit* FView;
};

}  // namespace

QFont TZCharAttributes::Font() const {
  QFont F = ProgramFont(FontName);
  F.setPointSize(FontSize);
  F.setBold(Bold);
  F.setItalic(Italic);
  F.setUnderline(Underline);
  F.setStrikeOut(StrikeOut);
  return F;
}

// ---------------------------------------------------------------------------------
// TZLineModel

TZLineModel::TZLineModel(QObject* Parent) : QAbstractListModel(Parent) {}

int TZLineModel::StyleIndex(const TZCharAttributes& Attributes) {
  // A log has a handful of styles; a linear search beats hashing here.
  for (size_t I = 0; I < FStyles.size(); ++I)
    if (FStyles[I].Attributes == Attributes) return int(I);
  FStyles.push_back({Attributes, Attributes.Font(), -1, false});
  FRowHeight = std::max(FRowHeight, QFontMetrics(FStyles.back().Font).height() + 1);
  return int(FStyles.size() - 1);
}

void TZLineModel::Append(const QString& Line, const TZCharAttributes& Attributes) {
  const int Style = StyleIndex(Attributes);
  TZStyleEntry& Entry = FStyles[size_t(Style)];
  if (Entry.Longest < 0 || FLines[size_t(Entry.Longest)].size() < Line.size()) {
    Entry.Longest = int(FLines.size());
    Entry.Measured = false;
  }
  FLines.push_back(Line);
  FStyleOf.push_back(quint16(Style));
  if (!FFlushQueued) {
    FFlushQueued = true;
    QMetaObject::invokeMethod(this, &TZLineModel::FlushPending, Qt::QueuedConnection);
  }
}

void TZLineModel::Measure() {
  // Only the longest line of each style is measured: per appended line this is O(1),
  // and in a proportional font the longest text is the widest one to within a few
  // characters (the margin of the rows covers the rest).
  for (TZStyleEntry& Entry : FStyles) {
    if (Entry.Measured || Entry.Longest < 0) continue;
    const QString& Text = FLines[size_t(Entry.Longest)];
    FWidest = std::max(FWidest, QFontMetrics(Entry.Font).horizontalAdvance(Text) +
                                    QFontMetrics(Entry.Font).averageCharWidth() * 2);
    Entry.Measured = true;
  }
}

void TZLineModel::FlushPending() {
  FFlushQueued = false;
  const int Total = LineCount();
  if (Total == FShown) return;
  Measure();
  beginInsertRows(QModelIndex(), FShown, Total - 1);
  FShown = Total;
  endInsertRows();
}

const TZCharAttributes& TZLineModel::Attributes(int Index) const {
  return FStyles[FStyleOf[size_t(Index)]].Attributes;
}

const QFont& TZLineModel::Font(int Index) const { return FStyles[FStyleOf[size_t(Index)]].Font; }

int TZLineModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FShown; }

QVariant TZLineModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= FShown) return {};
  switch (Role) {
    // A long line is read whole in its tool tip, without scrolling sideways (rows are
    // not wrapped: uniform row heights keep a log of any length fast).
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return Line(Index.row());
    case Qt::ForegroundRole: return Attributes(Index.row()).Color;
    case Qt::FontRole: return Font(Index.row());
    default: return {};
  }
}

// ---------------------------------------------------------------------------------
// TSZRichEdit

TSZRichEdit::TSZRichEdit(QWidget* Parent) : QListView(Parent) {
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setItemDelegate(new TZLineDelegate(this));
  setModel(&FModel);
}

void TSZRichEdit::SetDisableTheme(bool Value) {
  if (Value == FDisableTheme) return;
  FDisableTheme = Value;
  ApplyThemeSetting(!Value);
}

void TSZRichEdit::Invalidate() {
  ApplyThemeSetting(!FDisableTheme);
  viewport()->update();
}

void TSZRichEdit::ApplyThemeSetting(bool ThemeAllowed) {
  if (ThemeAllowed) return;  // a registered hook stays registered
  if (!StyleServicesEnabled() || FDisableOnce) return;
  if (!HasStyleHook(&TSZRichEdit::staticMetaObject)) RegisterStyleHook(&staticMetaObject);
  FDisableOnce = true;
}

bool TSZRichEdit::StyleHookRegistered() { return HasStyleHook(&TSZRichEdit::staticMetaObject); }

bool TSZRichEdit::DrawsProgramColors() const {
  return StyleHookRegistered() || !ApplicationStyleActive();
}

void TSZRichEdit::AppendLine(const QString& Text, const TZCharAttributes& Attributes) {
  qsizetype Start = 0;
  for (qsizetype I = 0; I < Text.size(); ++I) {
    const QChar C = Text[I];
    if (C != u'\n' && C != u'\r') continue;
    FModel.Append(Text.mid(Start, I - Start), Attributes);
    if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
    Start = I + 1;
  }
  FModel.Append(Start == 0 ? Text : Text.mid(Start), Attributes);
}

bool TSZRichEdit::HasSelection() const {
  return selectionModel() && selectionModel()->hasSelection();
}

QString TSZRichEdit::SelectedText() const {
  if (!HasSelection()) return {};
  // Ranges in row order, merged, so that each selected line is taken once.
  std::vector<std::pair<int, int>> Ranges;
  for (const QItemSelectionRange& R : selectionModel()->selection())
    Ranges.emplace_back(R.top(), R.bottom());
  std::sort(Ranges.begin(), Ranges.end());
  QString Text;
  int Next = 0;  // first row not taken yet
  bool First = true;
  for (const auto& [Top, Bottom] : Ranges) {
    for (int Row = std::max(Top, Next); Row <= Bottom; ++Row) {
      if (!First) Text += u'\n';
      Text += FModel.Line(Row);
      First = false;
    }
    Next = std::max(Next, Bottom + 1);
  }
  return Text;
}

void TSZRichEdit::CopySelection() const {
  if (!HasSelection()) return;
  QApplication::clipboard()->setText(SelectedText());
}

void TSZRichEdit::SelectAllLines() {
  FModel.FlushPending();
  if (FModel.rowCount() == 0) return;
  selectionModel()->select(QItemSelection(FModel.index(0), FModel.index(FModel.rowCount() - 1)),
                           QItemSelectionModel::ClearAndSelect);
}

void TSZRichEdit::showEvent(QShowEvent* Event) {
  FModel.FlushPending();
  QListView::showEvent(Event);
}

void TSZRichEdit::keyPressEvent(QKeyEvent* Event) {
  if (Event->matches(QKeySequence::Copy)) {
    CopySelection();
    Event->accept();
  } else if (Event->matches(QKeySequence::SelectAll)) {
    SelectAllLines();
    Event->accept();
  } else {
    QListView::keyPressEvent(Event);
  }
}
