#include "kf/tz_grid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "cell_editor.h"
#include "grid_keys.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

constexpr int kLine = 1;
const QColor kLineColour(192, 192, 192);
const QColor kDeletedText(128, 128, 128);

// The cell that takes the keys, framed so that it shows also over what a drawing hook painted.
void FrameKeyCell(QPainter& painter, const QRect& cell, const QColor& colour) {
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell.adjusted(1, 1, -1, -1));
}

}  // namespace

TTzGrid::TTzGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
                     qOverload<>(&QWidget::update));
    QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
                     qOverload<>(&QWidget::update));
}

TTzGrid::~TTzGrid() {
    if (table_) table_->RemoveLink(this);
}

void TTzGrid::SetDataSource(TTzODbf* table) {
    if (table_) table_->RemoveLink(this);
    table_ = table;
    if (table_) table_->AddLink(this);
    RecordMoved();
}

void TTzGrid::SetColumns(std::vector<TColumn> columns) {
    columns_ = std::move(columns);
    auto fill = std::find_if(columns_.begin(), columns_.end(),
                             [](const TColumn& c) { return c.width == 0; });
    fillColumn_ = fill == columns_.end() ? -1 : static_cast<int>(fill - columns_.begin());
    UpdateScrollBar();
    viewport()->update();
}

void TTzGrid::SetHideDeleted(bool on) {
    hideDeleted_ = on;
    rowsDirty_ = true;
    viewport()->update();
}

void TTzGrid::RecordMoved() {
    if (moving_) return;
    CancelEdit();
    rowsDirty_ = true;
    viewport()->update();
}

void TTzGrid::FieldsChanged() {
    viewport()->update();
}

void TTzGrid::EnsureRows() {
    if (!rowsDirty_) return;
    rowsDirty_ = false;
    rows_ = table_ && table_->Active()
                ? TGridRows(table_->RecordsInOrder(), hideDeleted_ || table_->HideDeletedRecs())
                : TGridRows();
    UpdateScrollBar();
    MakeRowVisible(SelectedRow());
}

int TTzGrid::RowCount() {
    EnsureRows();
    return rows_.Count();
}

int TTzGrid::SelectedRow() {
    EnsureRows();
    if (!table_ || !table_->Active()) return -1;
    return rows_.RowOf(table_->RecNo());
}

void TTzGrid::SelectColumn(int column) {
    if (columns_.empty() || !PostEdit()) return;
    editColumn_ = std::clamp(column, 0, static_cast<int>(columns_.size()) - 1);
    viewport()->update();
}

void TTzGrid::SelectRow(int row) {
    if (!PostEdit()) return;
    if (RowCount() == 0) return;
    row = rows_.Clamp(row);
    moving_ = true;
    table_->Go(rows_.RecordOf(row));
    moving_ = false;
    MakeRowVisible(row);
    viewport()->update();
}

void TTzGrid::SelectShownRow() {
    if (RowCount() == 0 || SelectedRow() >= 0) return;
    SelectRow(rows_.RowNear(table_->RecNo()));
}

int TTzGrid::VisibleRows() const {
    return std::max(1, (viewport()->height() - titleHeight_ - kLine) / (rowHeight_ + kLine));
}

void TTzGrid::FitFillColumn() {
    if (fillColumn_ < 0) return;
    int room = width() - 2 * frameWidth() - kIndicatorWidth - kLine -
               style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
        room -= (c == fillColumn_ ? 0 : columns_[c].width) + kLine;
    TColumn& fill = columns_[fillColumn_];
    const int title = fontMetrics().horizontalAdvance(FromWindows1252(fill.title));
    fill.width = std::max(room, title + 4);
}

void TTzGrid::UpdateScrollBar() {
    FitFillColumn();
    verticalScrollBar()->setRange(0, std::max(0, rows_.Count() - VisibleRows()));
    verticalScrollBar()->setPageStep(VisibleRows());
    int width = kIndicatorWidth + kLine;
    for (const auto& c : columns_) width += c.width + kLine;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void TTzGrid::MakeRowVisible(int row) {
    if (row < 0) return;
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value()) bar->setValue(row);
    if (row >= bar->value() + VisibleRows()) bar->setValue(row - VisibleRows() + 1);
}

QRect TTzGrid::CurrentCellRect() {
    if (columns_.empty()) return {};
    return CellRect(std::max(0, SelectedRow()), editColumn_);
}

QRect TTzGrid::CellRect(int row, int column) const {
    int x = kIndicatorWidth + kLine - horizontalScrollBar()->value();
    for (int c = 0; c < column; ++c) x += columns_[c].width + kLine;
    const int y =
        titleHeight_ + kLine + (row - verticalScrollBar()->value()) * (rowHeight_ + kLine);
    return {x, y, columns_[column].width, rowHeight_};
}

int TTzGrid::RowAt(int y) const {
    if (y < titleHeight_ + kLine) return -1;
    return verticalScrollBar()->value() + (y - titleHeight_ - kLine) / (rowHeight_ + kLine);
}

int TTzGrid::ColumnAt(int x) const {
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        QRect r = CellRect(0, c);
        if (x >= r.left() && x <= r.right() + kLine) return c;
    }
    return -1;
}

QString TTzGrid::DisplayText(const TColumn& column) {
    const std::optional<TTzField> field = table_ ? table_->FieldNamed(column.field) : std::nullopt;
    if (!field) return {};
    std::string text;
    if (field->type == 'D') {
        text = table_->GetDField(column.field);
        if (IsEmptyDate(text)) text.clear();
    } else {
        text = table_->GetCField(column.field);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return FromWindows1252(text);
}

void TTzGrid::paintEvent(QPaintEvent*) {
    EnsureRows();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    PaintTitles(painter);
    if (!table_ || !table_->Active()) return;
    const std::int64_t currentRecord = table_->RecNo();
    // An empty grid with the focus shows where typing would go.
    if (rows_.Count() == 0 && hasFocus() && !columns_.empty())
        FrameKeyCell(painter, CurrentCellRect(), palette().highlight().color());
    const int first = verticalScrollBar()->value();
    const int last = std::min(rows_.Count(), first + VisibleRows() + 1);
    for (int row = first; row < last; ++row) {
        const int y = CellRect(row, 0).top();
        if (rows_.RecordOf(row) == currentRecord) {
            PaintRow(painter, row, y, true);
            continue;
        }
        TTzRecordView view(*table_);
        if (view.Load(rows_.RecordOf(row))) PaintRow(painter, row, y, false);
    }
}

void TTzGrid::PaintTitles(QPainter& painter) {
    const QRect bar(0, 0, viewport()->width(), titleHeight_);
    painter.fillRect(bar, palette().button());
    painter.setPen(kLineColour);
    painter.drawLine(0, titleHeight_, viewport()->width(), titleHeight_);
    painter.drawLine(kIndicatorWidth, 0, kIndicatorWidth, viewport()->height());
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        QRect r = CellRect(0, c);
        r.setTop(0);
        r.setHeight(titleHeight_);
        painter.setPen(kLineColour);
        painter.drawLine(r.right() + 1, 0, r.right() + 1, viewport()->height());
        painter.setPen(palette().buttonText().color());
        painter.drawText(r, Qt::AlignCenter, FromWindows1252(columns_[c].title));
    }
}

void TTzGrid::PaintRow(QPainter& painter, int row, int y, bool current) {
    painter.setPen(kLineColour);
    painter.drawLine(0, y + rowHeight_, viewport()->width(), y + rowHeight_);
    if (current) {
        painter.setBrush(palette().text());
        painter.setPen(Qt::NoPen);
        const int mid = y + rowHeight_ / 2;
        painter.drawPolygon(QPolygon({QPoint(3, mid - 4), QPoint(7, mid), QPoint(3, mid + 4)}));
        painter.setBrush(Qt::NoBrush);
    }
    // A deleted account stays until Pack; it must not look like a live one.
    const bool deleted = table_->Deleted();
    QFont font = painter.font();
    font.setStrikeOut(deleted);
    painter.setFont(font);
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        const QRect rect = CellRect(row, c);
        const bool focused = current && c == editColumn_ && hasFocus();
        painter.fillRect(rect, focused ? palette().highlight() : palette().base());
        painter.setPen(focused   ? palette().highlightedText().color()
                       : deleted ? kDeletedText
                                 : palette().text().color());
        painter.setClipRect(rect);
        painter.drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop,
                         DisplayText(columns_[c]));
        if (OnDrawDataCell && !deleted) {
            painter.save();
            OnDrawDataCell(*this, painter, rect, columns_[c]);
            painter.restore();
        }
        if (focused) FrameKeyCell(painter, rect, palette().highlight().color());
        painter.setClipping(false);
    }
}

void TTzGrid::mousePressEvent(QMouseEvent* event) {
    typed_.clear();
    // The edit belongs to its own cell: it ends before another cell is chosen.
    if (!PostEdit()) return;
    setFocus();
    const int row = RowAt(event->position().toPoint().y());
    const int column = ColumnAt(event->position().toPoint().x());
    if (row < 0 || row >= RowCount()) return;
    if (column >= 0) editColumn_ = column;
    if (row != SelectedRow()) SelectRow(row);
    viewport()->update();
}

void TTzGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = RowAt(event->position().toPoint().y());
    if (row < 0 || row >= RowCount()) return;
    if (row != SelectedRow()) SelectRow(row);
    if (editing_ && !columns_.empty() && !columns_[editColumn_].readOnly) {
        BeginEdit(editColumn_, {}, false);
        return;
    }
    emit doubleClicked();
}

GridMode TTzGrid::Mode() const {
    if (editor_) return GridMode::Cell;
    return editing_ ? GridMode::Edit : GridMode::Browse;
}

void TTzGrid::keyPressEvent(QKeyEvent* event) {
    const GridAction action = GridKeyAction(*event, Mode());
    if (action != GridAction::None && action != GridAction::Lookup) typed_.clear();
    if (!Do(action, *event)) event->ignore();
}

bool TTzGrid::Do(GridAction action, QKeyEvent& event) {
    const int row = std::max(0, SelectedRow());
    const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
    switch (action) {
        case GridAction::None:
        case GridAction::Window:
            return false;
        case GridAction::PrevRow:
            SelectRow(row - 1);
            break;
        case GridAction::NextRow:
            SelectRow(row + 1);
            break;
        case GridAction::PrevPage:
            SelectRow(row - VisibleRows());
            break;
        case GridAction::NextPage:
            SelectRow(row + VisibleRows());
            break;
        case GridAction::FirstRow:
            SelectRow(0);
            break;
        case GridAction::LastRow:
            SelectRow(RowCount() - 1);
            break;
        case GridAction::PrevColumn:
        case GridAction::NextColumn:
            // Without rows there are no cells to move between: Tab leaves the grid.
            if (tab && RowCount() == 0)
                return Do(action == GridAction::NextColumn ? GridAction::NextControl
                                                           : GridAction::PrevControl,
                          event);
            SelectColumn(editColumn_ + (action == GridAction::NextColumn ? 1 : -1));
            break;
        case GridAction::PrevControl:
        case GridAction::NextControl:
            if (PostEdit())
                QAbstractScrollArea::focusNextPrevChild(action == GridAction::NextControl);
            break;
        case GridAction::OpenCell:
            if (CanEdit()) BeginEdit(editColumn_, {}, false);
            break;
        case GridAction::PostCell:
            PostEdit();
            break;
        case GridAction::CancelCell:
            CancelEdit();
            break;
        case GridAction::CellMenu:
            ShowCellMenu();
            break;
        case GridAction::Lookup:
            FindTyped(event.text());
            break;
        case GridAction::TypeIntoCell:
            if (CanEdit()) BeginEdit(editColumn_, event.text(), true);
            break;
        case GridAction::ToCell:
            // Also a key the cell refused, which comes back here: it never starts another edit.
            if (!forwardingKey_) {
                const QScopedValueRollback forwarding(forwardingKey_, true);
                editor_->setFocus();
                QApplication::sendEvent(editor_, &event);
            }
            break;
    }
    return true;
}

bool TTzGrid::CanEdit() {
    return editing_ && RowCount() > 0 && !columns_.empty() && !columns_[editColumn_].readOnly;
}

bool TTzGrid::IsLookupKey(const QKeyEvent& event) {
    return TypesText(event);
}

void TTzGrid::FindTyped(const QString& text) {
    if (!table_ || !table_->Active()) return;
    // A pause, as the desktop measures it, starts the lookup afresh.
    if (sinceTyped_.isValid() && sinceTyped_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    sinceTyped_.start();
    typed_ += text;
    EnsureRows();
    int found = -1;
    {
        TTzRecordView view(*table_);
        for (int row = 0; found < 0 && row < rows_.Count(); ++row) {
            if (!view.Load(rows_.RecordOf(row))) continue;
            for (const TColumn& column : columns_)
                if (DisplayText(column).startsWith(typed_, Qt::CaseInsensitive)) found = row;
        }
    }
    if (found >= 0)
        SelectRow(found);
    else
        QApplication::beep();
}

// An editable grid keeps Tab and Backtab for its columns; a read-only one lets them move the
// focus on.
bool TTzGrid::focusNextPrevChild(bool next) {
    return !editing_ && QAbstractScrollArea::focusNextPrevChild(next);
}

void TTzGrid::BeginEdit(int column, const QString& initial, bool replace) {
    // One cell is edited at a time: an edit that cannot end yet stays the one open.
    if (SelectedRow() < 0 || !PostEdit()) return;
    const TCellField field = CellField(columns_[column]);
    // The key that starts an edit is refused like any other typed one.
    if (replace && !TCellEditor::TakesTyped(field, initial)) return;
    MakeRowVisible(SelectedRow());
    editColumn_ = column;
    editor_ = new TCellEditor(this, viewport(), field,
                              replace ? initial : DisplayText(columns_[column]), replace);
    editor_->setGeometry(CellRect(SelectedRow(), column));
    editor_->show();
    editor_->setFocus();
}

bool TTzGrid::PostEdit() {
    if (!editor_) return true;
    const std::optional<std::string> text = editor_->Storable();
    if (!text) {
        editor_->setFocus();
        return false;
    }
    editor_->deleteLater();
    editor_ = nullptr;
    setFocus();
    const TColumn& column = columns_[editColumn_];
    if (!table_->OnRecord() || !table_->FieldNamed(column.field)) return true;
    if (CellField(column).date)
        table_->SetDField(column.field, *text);
    else
        table_->SetCField(column.field, *text);
    table_->Replace();
    return true;
}

// A date's digits are checked as a date; any other field holds its length.
TCellField TTzGrid::CellField(const TColumn& column) const {
    const std::optional<TTzField> field = table_ ? table_->FieldNamed(column.field) : std::nullopt;
    if (!field) return {};
    if (field->type == 'D') return {true, kAnyWidth, FieldChars::Any};
    return {false, static_cast<std::size_t>(field->length), column.chars};
}

void TTzGrid::CancelEdit() {
    if (!editor_) return;
    editor_->deleteLater();
    editor_ = nullptr;
    if (isVisible()) setFocus();
}

void TTzGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
}

void TTzGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

bool TTzGrid::event(QEvent* event) {
    // The Menu key asks for the menu where the mouse happens to be; it belongs to the cell.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        ShowCellMenu();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool TTzGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        ShowCellTip(static_cast<QHelpEvent&>(*event));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TTzGrid::ShowCellMenu() {
    if (columns_.empty()) return;
    MakeRowVisible(SelectedRow());
    const QPoint at = CurrentCellRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
    QAbstractScrollArea::viewportEvent(&request);
}

// The whole value of a cell too narrow for it.
void TTzGrid::ShowCellTip(const QHelpEvent& event) {
    const int row = RowAt(event.pos().y());
    const int column = ColumnAt(event.pos().x());
    if (row < 0 || row >= RowCount() || column < 0 || !table_ || !table_->Active())
        return QToolTip::hideText();
    const QRect cell = CellRect(row, column);
    QString text;
    if (rows_.RecordOf(row) == table_->RecNo()) {
        text = DisplayText(columns_[column]);
    } else {
        TTzRecordView view(*table_);
        if (view.Load(rows_.RecordOf(row))) text = DisplayText(columns_[column]);
    }
    // As the row is drawn: 2 pixels of margin on either side.
    if (fontMetrics().horizontalAdvance(text) <= cell.width() - 4) return QToolTip::hideText();
    QToolTip::showText(event.globalPos(), text, viewport(), cell);
}

void TTzGrid::focusOutEvent(QFocusEvent* event) {
    typed_.clear();
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace kf
