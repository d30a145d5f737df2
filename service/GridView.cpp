#include "service/GridView.h"

#include "service/GridData.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

GridView::GridView(GridData& data, QWidget* parent) : QTableWidget(parent), m_data(&data) {
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    connect(&data, &GridData::changed, this, &GridView::Refresh);
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { TakeUserSelection(row, col); });
    Refresh();
}

QColor GridView::DisplayColour(qint32 colour) const {
    const quint32 value = quint32(colour);
    if (value & 0x80000000u) {
        // System colours: only the window background is used here.
        return palette().color(QPalette::Base);
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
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

void GridView::ShowColumns() {
    const GridData& data = *m_data;
    setColumnCount(data.Cols());
    setRowCount(data.Rows() - 1);
    QStringList captions;
    for (int col = 0; col < data.Cols(); ++col) {
        captions.append(data.TextMatrix(0, col));
        const int width = data.ColWidth(col);
        setColumnHidden(col, width <= 0);
        if (width > 0)
            setColumnWidth(col, width / kTwipsPerPixel);
    }
    setHorizontalHeaderLabels(captions);
}

void GridView::ShowCells() {
    const GridData& data = *m_data;
    for (int row = 1; row < data.Rows(); ++row) {
        for (int col = 0; col < data.Cols(); ++col) {
            QTableWidgetItem* cell = item(row - 1, col);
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
    if (data.Row() < 1 || rowCount() == 0)
        return;
    setCurrentCell(data.Row() - 1, data.Col(), QItemSelectionModel::NoUpdate);
    const int top = std::min(data.Row(), data.RowSel()) - 1;
    const int bottom = std::max(data.Row(), data.RowSel()) - 1;
    const int left = std::min(data.Col(), data.ColSel());
    const int right = std::max(data.Col(), data.ColSel());
    setRangeSelected(QTableWidgetSelectionRange(std::max(top, 0), left, bottom, right), true);
    if (data.TopRowRequests() != m_topRowRequestsShown && data.TopRow() >= 1) {
        m_topRowRequestsShown = data.TopRowRequests();
        scrollToItem(item(data.TopRow() - 1, 0), QAbstractItemView::PositionAtTop);
    }
}

void GridView::TakeUserSelection(int row, int col) {
    if (m_refreshing || !m_data || row < 0)
        return;
    m_data->SetRedraw(false);
    m_data->SelectWholeRow(row + 1);
    if (col >= 0)
        m_data->SetCol(col);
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
