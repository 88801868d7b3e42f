#include "kf/tz_grid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "kf/dates.h"
#include "kf/message_box.h"
#include "kf/storable_text.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

constexpr int kLine = 1;
const QColor kLineColour(192, 192, 192);
const QColor kDeletedText(128, 128, 128);

// The cell editor hands row moves and Escape back to the grid.
class CellEditor : public QLineEdit {
  public:
    CellEditor(QWidget* parent, TTzGrid* grid) : QLineEdit(parent), grid_(grid) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                QApplication::sendEvent(grid_, event);
                return;
            default:
                QLineEdit::keyPressEvent(event);
        }
    }

    // Tab and Backtab move between the grid's columns, not out of the cell.
    bool focusNextPrevChild(bool) override { return false; }

    // Undo is the window's, which takes back the row's edit and this cell's with it.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo))
            return false;
        return QLineEdit::event(event);
    }

  private:
    TTzGrid* grid_;
};

bool HasDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An empty date or a real calendar date; anything else is refused with a message that says
// how to write one.
bool AcceptableDate(const std::string& text) {
    if (!HasDigit(text) || DateLib::IsValid(text)) return true;
    const std::string form = DateLib::Century() ? "MM/DD/YYYY" : "MM/DD/YY";
    MessageBox(
        "'" + text + "' is not a valid date. Type the date as " + form + ", or leave it empty.",
        MsgIcon::Error);
    return false;
}

// Whether a key moves or acts in a grid or its window, and so ends a lookup.
bool IsActionKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
        case Qt::Key_F10:
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
        case Qt::Key_Insert:
            return true;
        default:
            return false;
    }
}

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
    rows_.clear();
    order_.clear();
    if (table_ && table_->Active()) {
        const bool hide = hideDeleted_ || table_->HideDeletedRecs();
        for (const TTzOrderedRecord& record : table_->RecordsInOrder()) {
            order_.push_back(record.recNo);
            if (!(hide && record.deleted)) rows_.push_back(record.recNo);
        }
    }
    UpdateScrollBar();
    MakeRowVisible(SelectedRow());
}

int TTzGrid::RowCount() {
    EnsureRows();
    return static_cast<int>(rows_.size());
}

int TTzGrid::SelectedRow() {
    EnsureRows();
    if (!table_ || !table_->Active()) return -1;
    auto it = std::find(rows_.begin(), rows_.end(), table_->RecNo());
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void TTzGrid::SelectColumn(int column) {
    if (columns_.empty() || !PostEdit()) return;
    editColumn_ = std::clamp(column, 0, static_cast<int>(columns_.size()) - 1);
    viewport()->update();
}

void TTzGrid::SelectRow(int row) {
    if (!PostEdit()) return;
    EnsureRows();
    if (rows_.empty()) return;
    row = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
    moving_ = true;
    table_->Go(rows_[row]);
    moving_ = false;
    MakeRowVisible(row);
    viewport()->update();
}

void TTzGrid::SelectShownRow() {
    if (RowCount() == 0 || SelectedRow() >= 0) return;
    auto next = std::find(order_.begin(), order_.end(), table_->RecNo());
    int row = RowCount() - 1;
    for (; next != order_.end(); ++next) {
        auto shown = std::find(rows_.begin(), rows_.end(), *next);
        if (shown != rows_.end()) {
            row = static_cast<int>(shown - rows_.begin());
            break;
        }
    }
    SelectRow(row);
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
    const int rows = static_cast<int>(rows_.size());
    verticalScrollBar()->setRange(0, std::max(0, rows - VisibleRows()));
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
        if (!HasDigit(text)) text.clear();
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
    if (rows_.empty() && hasFocus() && !columns_.empty())
        FrameKeyCell(painter, CurrentCellRect(), palette().highlight().color());
    const int first = verticalScrollBar()->value();
    const int last = std::min(static_cast<int>(rows_.size()), first + VisibleRows() + 1);
    for (int row = first; row < last; ++row) {
        const int y = CellRect(row, 0).top();
        if (rows_[row] == currentRecord) {
            PaintRow(painter, row, y, true);
            continue;
        }
        TTzRecordView view(*table_);
        if (view.Load(rows_[row])) PaintRow(painter, row, y, false);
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

void TTzGrid::keyPressEvent(QKeyEvent* event) {
    // A read-only grid finds a row by what is typed, as a list does: the first row with a
    // cell that begins with the letters typed since a key that moved or acted. A key that
    // types nothing and does nothing (Shift, a dead key) leaves what was typed.
    if (!editing_ && IsLookupKey(*event)) return FindTyped(event->text());
    if (IsActionKey(event->key())) typed_.clear();
    const int row = std::max(0, SelectedRow());
    switch (event->key()) {
        case Qt::Key_Up:
            return SelectRow(row - 1);
        case Qt::Key_Down:
            return SelectRow(row + 1);
        case Qt::Key_PageUp:
            return SelectRow(row - VisibleRows());
        case Qt::Key_PageDown:
            return SelectRow(row + VisibleRows());
        case Qt::Key_Home:
            return SelectRow(0);
        case Qt::Key_End:
            return SelectRow(RowCount() - 1);
        case Qt::Key_Escape:
            if (editor_) return CancelEdit();
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            const bool back = event->key() == Qt::Key_Left || event->key() == Qt::Key_Backtab;
            // Ctrl+Tab leaves a grid whose Tab moves between columns.
            // So does Tab on a grid without rows, which has no cells to move between.
            const bool tab = event->key() != Qt::Key_Left && event->key() != Qt::Key_Right;
            if (tab && (event->modifiers() & Qt::ControlModifier || RowCount() == 0)) {
                if (PostEdit()) QAbstractScrollArea::focusNextPrevChild(!back);
                return;
            }
            if (!PostEdit()) return;
            const int step = back ? -1 : 1;
            editColumn_ = std::clamp(editColumn_ + step, 0, static_cast<int>(columns_.size()) - 1);
            viewport()->update();
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            if (editor_) {
                PostEdit();
                return;
            }
            if (editing_ && RowCount() > 0 && !columns_[editColumn_].readOnly)
                return BeginEdit(editColumn_, {}, false);
            break;
        case Qt::Key_F10:
            if (event->modifiers() == Qt::ShiftModifier) return ShowCellMenu();
            break;
        default:
            // While a cell is open a key belongs to it, also one it refused (which comes back
            // here): it never starts another edit.
            if (editor_) {
                if (!forwardingKey_) {
                    const QScopedValueRollback forwarding(forwardingKey_, true);
                    editor_->setFocus();
                    QApplication::sendEvent(editor_, event);
                }
                return;
            }
            if (editing_ && RowCount() > 0 && !columns_.empty() &&
                !columns_[editColumn_].readOnly && !event->text().isEmpty() &&
                event->text().at(0).isPrint())
                return BeginEdit(editColumn_, event->text(), true);
    }
    event->ignore();
}

bool TTzGrid::IsLookupKey(const QKeyEvent& event) {
    const bool plain = !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    return plain && !event.text().isEmpty() && event.text().at(0).isPrint();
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
        for (int row = 0; found < 0 && row < static_cast<int>(rows_.size()); ++row) {
            if (!view.Load(rows_[row])) continue;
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
    // The key that starts an edit is refused like any other typed one.
    if (replace && !StorableText(initial, EditWidth(columns_[column]), columns_[column].chars))
        return;
    MakeRowVisible(SelectedRow());
    editColumn_ = column;
    auto* editor = new CellEditor(viewport(), this);
    const std::optional<TTzField> field = table_->FieldNamed(columns_[column].field);
    // A date takes digits only; a validator would not work with the mask anyway.
    if (field && field->type == 'D') {
        editor->setInputMask(DateLib::Century() ? "99/99/9999" : "99/99/99");
    } else if (field) {
        KeepStorable(editor, EditWidth(columns_[column]), columns_[column].chars);
    }
    editor->setFrame(false);
    editor->setGeometry(CellRect(SelectedRow(), column));
    const QString text = replace ? initial : DisplayText(columns_[column]);
    editor->setText(text);
    // An empty date shows only its separators: typing starts at its first digit.
    const bool emptyDate = field && field->type == 'D' && !HasDigit(text.toStdString());
    if (replace)
        editor->setCursorPosition(static_cast<int>(initial.size()));
    else if (emptyDate)
        editor->setCursorPosition(0);
    editor->show();
    editor->setFocus();
    editor_ = editor;
}

bool TTzGrid::PostEdit() {
    if (!editor_) return true;
    const TColumn& column = columns_[editColumn_];
    const std::optional<std::string> text =
        StorableText(editor_->text(), EditWidth(column), column.chars);
    if (!text || (IsDateColumn(column) && !AcceptableDate(*text))) {
        editor_->setFocus();
        return false;
    }
    editor_->deleteLater();
    editor_ = nullptr;
    setFocus();
    if (!table_->OnRecord()) return true;
    const std::optional<TTzField> field = table_->FieldNamed(column.field);
    if (!field) return true;
    if (field->type == 'D')
        table_->SetDField(column.field, *text);
    else
        table_->SetCField(column.field, *text);
    table_->Replace();
    return true;
}

// A date's digits are checked as a date; any other field holds its length.
std::size_t TTzGrid::EditWidth(const TColumn& column) const {
    const std::optional<TTzField> field = table_ ? table_->FieldNamed(column.field) : std::nullopt;
    return field && field->type != 'D' ? static_cast<std::size_t>(field->length) : kAnyWidth;
}

bool TTzGrid::IsDateColumn(const TColumn& column) const {
    const std::optional<TTzField> field = table_ ? table_->FieldNamed(column.field) : std::nullopt;
    return field && field->type == 'D';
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
    if (rows_[row] == table_->RecNo()) {
        text = DisplayText(columns_[column]);
    } else {
        TTzRecordView view(*table_);
        if (view.Load(rows_[row])) text = DisplayText(columns_[column]);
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
