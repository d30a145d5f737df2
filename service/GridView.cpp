/*
 * Draws a GridData as a table and carries the user's moves back into it. Each changed signal runs
 * Refresh, which sets the columns and the row count, then the cells, then the selection;
 * m_refreshing keeps signals sent meanwhile from being taken for user moves. Data row r is table
 * row r - 1, because data row 0 is the header. A requested scroll waits in m_pendingTopRow until
 * the grid is visible and has the row.
 */
#include "service/GridView.h"

#include "core/windows/TwipsScale.h"
#include "core/windows/WidgetHelpers.h"
#include "service/GridColumns.h"
#include "service/GridData.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

GridView::GridView(GridData& data, QWidget* parent) : QTableWidget(parent), m_data(&data) {
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    // Mouse presses on the header arrive at its viewport, not at the header widget itself.
    horizontalHeader()->viewport()->installEventFilter(this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    SizeRows();
    connect(&data, &GridData::changed, this, &GridView::Refresh);
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { TakeUserSelection(row, col); });
    Refresh();
}

// Red is the low byte: 0x000000FF gives QColor(255, 0, 0). The cast to unsigned keeps the sign out
// of the top-bit test and the shifts.
QColor GridView::DisplayColour(qint32 colour) const {
    const quint32 value = quint32(colour);
    if (value & 0x80000000u) {
        // System colours: only the window background is used here.
        return palette().color(QPalette::Base);
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void GridView::SizeRows() {
    const int height = CompactRowHeight(fontMetrics());
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void GridView::Refresh() {
    if (!m_data || m_refreshing)
        return;
    m_refreshing = true;
    ShowColumns();
    ShowCells();
    ShowSelection();
    m_refreshing = false;
}

// Gives -1 when all columns are hidden or the data is gone.
int GridView::LastVisibleColumn() const {
    int last = m_data ? m_data->Cols() - 1 : -1;
    while (last >= 0 && m_data->ColWidth(last) <= 0)
        --last;
    return last;
}

// Takes the larger of cells and caption, each measured with its own font and margin. Cells of 40
// px with a margin of 6 need 46; a 50 px caption with a margin of 10 needs 60, so the result is
// 60. Without data rows only the caption counts.
int GridView::NeededWidth(int col) const {
    const GridData& data = *m_data;
    const int cellMargin = CellTextMargin(*this);
    int needed = 0;
    for (int row = 1; row < data.Rows(); ++row)
        needed = std::max(needed, CellTextWidth(data.TextMatrix(row, col)) + cellMargin);
    const QFontMetrics header = horizontalHeader()->fontMetrics();
    const int headerMargin =
        2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 2;
    return std::max(needed, header.horizontalAdvance(data.TextMatrix(0, col)) + headerMargin);
}

int GridView::CellTextWidth(const QString& text) const {
    if (const auto known = m_cellWidths.constFind(text); known != m_cellWidths.cend())
        return *known;
    // Bounded: item names change all day long.
    if (m_cellWidths.size() >= 4096)
        m_cellWidths.clear();
    const int width = fontMetrics().horizontalAdvance(text);
    m_cellWidths.insert(text, width);
    return width;
}

void GridView::ShowColumns() {
    const GridData& data = *m_data;
    setColumnCount(data.Cols());
    setRowCount(data.Rows() - 1);
    const TwipsScale scale = TwipsScale::Of(*this);
    const int last = LastVisibleColumn();
    QStringList captions;
    for (int col = 0; col < data.Cols(); ++col) {
        captions.append(data.TextMatrix(0, col));
        const int width = data.ColWidth(col);
        setColumnHidden(col, width <= 0);
        // The last one stretches to the free width, whatever its texts.
        if (width > 0)
            setColumnWidth(col, col == last ? scale.X(width)
                                            : std::max(scale.X(width), NeededWidth(col)));
    }
    setHorizontalHeaderLabels(captions);
}

int GridView::GridWidthTwips() const {
    const GridData& data = *m_data;
    const int last = LastVisibleColumn();
    const TwipsScale scale = TwipsScale::Of(*this);
    int othersTwips = 0;
    int othersPixels = 0;
    for (int col = 0; col < last; ++col) {
        if (data.ColWidth(col) <= 0)
            continue;
        othersTwips += data.ColWidth(col);
        othersPixels += columnWidth(col);
    }
    // Columns can be drawn wider than their set twips, so the real pixels come off the viewport
    // while the set widths are added back. With 1800 set twips drawn as 150 px, a 400 px viewport
    // and 15 twips a pixel, this gives 1800 + 3750 + 90 = 5640; FitInformationColumn takes off
    // 1890 and gets the free 3750.
    return othersTwips + scale.TwipsX(viewport()->width() - othersPixels) + kGridBorderTwips;
}

void GridView::ShowCells() {
    const GridData& data = *m_data;
    for (int row = 1; row < data.Rows(); ++row) {
        for (int col = 0; col < data.Cols(); ++col) {
            QTableWidgetItem* cell = item(row - 1, col);
            // Rows added by setRowCount have no items yet; setItem hands ownership to the table,
            // and later refreshes reuse them.
            if (!cell) {
                cell = new QTableWidgetItem;
                setItem(row - 1, col, cell);
            }
            cell->setText(data.TextMatrix(row, col));
            cell->setBackground(DisplayColour(data.CellBackColor(row, col)));
            cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
}

void GridView::ShowSelection() {
    const GridData& data = *m_data;
    clearSelection();
    // No data row is current, so nothing is selected, and a new top-row request stays open until a
    // later refresh.
    if (data.Row() < 1 || rowCount() == 0)
        return;
    // NoUpdate moves the current cell without selecting it; the range is selected separately
    // below.
    setCurrentCell(data.Row() - 1, data.Col(), QItemSelectionModel::NoUpdate);
    const int top = std::min(data.Row(), data.RowSel()) - 1;
    const int bottom = std::max(data.Row(), data.RowSel()) - 1;
    const int left = std::min(data.Col(), data.ColSel());
    const int right = std::max(data.Col(), data.ColSel());
    setRangeSelected(QTableWidgetSelectionRange(std::max(top, 0), left, bottom, right), true);
    if (data.TopRowRequests() != m_topRowRequestsShown && data.TopRow() >= 1) {
        m_topRowRequestsShown = data.TopRowRequests();
        m_pendingTopRow = data.TopRow();
        ScrollToRequestedTopRow();
    }
}

void GridView::ScrollToRequestedTopRow() {
    // Before the grid is shown and laid out its scroll range is empty and a
    // scroll would be lost: it waits for the show and the resizes.
    if (m_pendingTopRow < 1 || !isVisible() || m_pendingTopRow > rowCount())
        return;
    // Brings the scroll range up to date with rows just added, which scrollTo depends on.
    updateGeometries();
    // A hidden cell cannot be scrolled to: take the row's first shown cell.
    int col = 0;
    while (col < columnCount() - 1 && isColumnHidden(col))
        ++col;
    scrollTo(model()->index(m_pendingTopRow - 1, col), QAbstractItemView::PositionAtTop);
    // Rows near the end cannot reach the top, so the scroll bar's maximum also counts as done;
    // otherwise the request is tried again on the next resize or show.
    if (rowAt(0) == m_pendingTopRow - 1 ||
        verticalScrollBar()->value() == verticalScrollBar()->maximum())
        m_pendingTopRow = 0;
}

void GridView::TakeUserSelection(int row, int col) {
    if (m_refreshing || !m_data || row < 0)
        return;
    m_data->SetRedraw(false);
    m_data->SelectWholeRow(row + 1);
    if (col >= 0)
        m_data->SetCol(col);
    // SetCol pulled the far corner along, so it is set again: choosing column 2 of 5 leaves Col 2
    // and ColSel 4.
    m_data->SetColSel(m_data->Cols() - 1);
    m_data->SetRedraw(true);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    QTableWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit enterPressed();
}

void GridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    // Below the last row rowAt gives -1: the selection stays as it is, but the signal still goes
    // out.
    const int row = rowAt(int(event->position().y()));
    if (row >= 0 && m_data) {
        m_data->SetRedraw(false);
        m_data->SelectWholeRow(row + 1);
        m_data->SetRedraw(true);
    }
    emit rightButtonPressed(event->globalPosition().toPoint());
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableWidget::mouseDoubleClickEvent(event);
    emit gridDoubleClicked();
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    // The right button over the header row: no row changes, the popup shows.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            emit rightButtonPressed(mouse->globalPosition().toPoint());
            // Swallows the press, so the header does not act on it as well.
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    ScrollToRequestedTopRow();
    emit viewportResized();
}

void GridView::showEvent(QShowEvent* event) {
    QTableWidget::showEvent(event);
    ScrollToRequestedTopRow();
    emit viewportResized();
}

void GridView::changeEvent(QEvent* event) {
    QTableWidget::changeEvent(event);
    // Has to come before Refresh, which would otherwise size the columns from widths in the old
    // font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_cellWidths.clear();
    if (event->type() == QEvent::FontChange && m_data) {
        SizeRows();
        Refresh();
    }
}
