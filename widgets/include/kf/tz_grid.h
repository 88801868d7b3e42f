#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "kf/dbf.h"
#include "kf/field_text.h"
#include "kf/grid_rows.h"

class QHelpEvent;
class QKeyEvent;

namespace kf {

class TCellEditor;
struct TCellField;
enum class GridMode;
enum class GridAction;

// One column of a grid: a field of the table shown under a title.
struct TColumn {
    std::string title;
    std::string field;  // lower-case field name
    // 0: what the other columns leave of the grid beside a vertical scroll bar, so that the
    // grid never scrolls sideways.
    int width = 64;
    bool readOnly = false;
    FieldChars chars = FieldChars::Any;  // what its cells take besides the field's width
};

// A data grid over a table component: one row per record in the table's order (its index
// when one controls it), a title row, a row indicator and lines. The selected row is the
// table's current record. While a row is drawn, that row's record is the table's current
// record, so the cell-drawing hook can read its fields; the table's own position and record
// image are restored afterwards and the widgets are not told. Accounts marked deleted show
// greyed and struck through, or not at all when the grid hides them. A cell too narrow for
// its value shows the whole value as its tooltip.
class TTzGrid : public QAbstractScrollArea, private TDataLink {
    Q_OBJECT
  public:
    using DrawDataCellEvent = std::function<void(TTzGrid& grid, QPainter& canvas, const QRect& rect,
                                                 const TColumn& field)>;

    explicit TTzGrid(QWidget* parent = nullptr);
    ~TTzGrid() override;

    void SetDataSource(TTzODbf* table);
    TTzODbf* DataSource() const { return table_; }
    void SetColumns(std::vector<TColumn> columns);
    const std::vector<TColumn>& Columns() const { return columns_; }
    // Editing on or off for the whole grid (read-only columns stay read-only).
    void SetEditing(bool on) { editing_ = on; }
    bool Editing() const { return editing_; }
    void SetHideDeleted(bool on);
    bool HideDeleted() const { return hideDeleted_; }

    DrawDataCellEvent OnDrawDataCell;

    // The text a cell shows for the current record.
    QString DisplayText(const TColumn& column);

    // Geometry, in viewport coordinates.
    int RowHeight() const { return rowHeight_; }
    int IndicatorWidth() const { return kIndicatorWidth; }
    QRect CellRect(int row, int column) const;  // row 0 is the first data row
    // The cell that keys go to: the selected row's, or where the first row would be.
    QRect CurrentCellRect();
    int RowCount();
    int SelectedRow();
    void SelectRow(int row);
    // The column that keys and edits go to, once the edit in progress has ended.
    void SelectColumn(int column);
    // Whether a key looks up a row of a read-only grid: a printable one without Ctrl or Alt.
    static bool IsLookupKey(const QKeyEvent& event);

    // Ends the edit in progress: its text goes into the record, which is written. Text the
    // field cannot hold (a character outside the code page, more characters than the field
    // has, an impossible date) is refused with a message and the edit stays open: then the
    // result is false. A cell never cuts what is typed or pasted into it.
    bool PostEdit();
    // When the table's current record is a row the grid hides, selects the row that follows
    // it in the table's order, else the last row.
    void SelectShownRow();

  signals:
    void doubleClicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    static constexpr int kIndicatorWidth = 12;

    void RecordMoved() override;
    void FieldsChanged() override;

    void EnsureRows();
    void FitFillColumn();
    void UpdateScrollBar();
    int VisibleRows() const;
    int RowAt(int y) const;
    int ColumnAt(int x) const;
    void MakeRowVisible(int row);
    void PaintTitles(QPainter& painter);
    void PaintRow(QPainter& painter, int row, int y, bool current);
    // How the grid takes keys now, and what a key's action does in it; false when the key is
    // not the grid's.
    GridMode Mode() const;
    bool Do(GridAction action, QKeyEvent& event);
    bool CanEdit();
    void BeginEdit(int column, const QString& initial, bool replace);
    TCellField CellField(const TColumn& column) const;
    void CancelEdit();
    void FindTyped(const QString& text);
    // The context menu of the current cell, as the right button gives it for a cell.
    void ShowCellMenu();
    void ShowCellTip(const QHelpEvent& event);

    TTzODbf* table_ = nullptr;
    std::vector<TColumn> columns_;
    int fillColumn_ = -1;  // the column whose width is what the others leave
    TGridRows rows_;
    bool rowsDirty_ = true;
    bool moving_ = false;  // the grid itself moves the table
    bool editing_ = false;
    bool hideDeleted_ = false;
    QString typed_;  // what a read-only grid's rows are being looked up by
    QElapsedTimer sinceTyped_;
    int rowHeight_ = 17;
    int titleHeight_ = 17;
    int editColumn_ = 0;
    QPointer<TCellEditor> editor_;
    bool forwardingKey_ = false;  // a key on its way to the open cell
};

}  // namespace kf
