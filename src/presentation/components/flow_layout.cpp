/*
 * Places items in rows that wrap at the available width, and reports the height this takes.
 * Measuring and placing share one routine, so the height promised for a width matches the later
 * placement. Empty items, such as hidden widgets, take no room.
 */
#include "presentation/components/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace almacenario {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt returns null once the list is empty, which ends the loop. The layout owns its items,
    // and the QLayout base does not delete them.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

int FlowLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    // Qt walks a layout until it gets null, so an index out of range must not fail.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    // Only the width matters for breaking rows; the height of 0 is never consulted.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // The widest item alone on its row.
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
        }
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one row.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins margins = contentsMargins();
    // Three shown items have two gaps; the lower bound of 0 covers an empty layout.
    return {width + std::max(0, shown - 1) * spacing() + margins.left() + margins.right(),
            height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // A negative spacing would make items overlap.
    const int gap = std::max(0, spacing());
    // Rows first, then each row placed with the alignment.
    struct Row {
        QList<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    QList<Row> rows(1);
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        Row& row = rows.last();
        // With width 100, gap 6 and items of 40, 50 and 30, the second fits (96) and the third
        // starts a new row (132). The first item of a row is accepted even when it is too wide.
        if (!row.items.isEmpty() && row.width + gap + hint.width() > area.width()) {
            rows.append(Row{});
        }
        // Fetched again because append may have moved the rows and left `row` dangling.
        Row& current = rows.last();
        current.width += (current.items.isEmpty() ? 0 : gap) + hint.width();
        current.height = std::max(current.height, hint.height());
        current.items.append(item);
    }
    int y = area.top();
    for (const Row& row : rows) {
        if (row.items.isEmpty()) {
            continue;
        }
        // QRect::right() is the last column inside, hence the + 1: a row of 96 in an area from 0
        // to 99 starts at 4.
        int x = alignment().testFlag(Qt::AlignRight) ? area.right() + 1 - row.width : area.left();
        for (QLayoutItem* item : row.items) {
            const QSize hint = item->sizeHint();
            if (apply) {
                // Lower items are centred vertically in their row.
                item->setGeometry(QRect(QPoint(x, y + (row.height - hint.height()) / 2), hint));
            }
            x += hint.width() + gap;
        }
        y += row.height + gap;
    }
    const QMargins margins = contentsMargins();
    // Takes off the gap after the last row: two rows of 24 with gap 6 leave y at 60 and give 54.
    // With no rows the result would be negative, so it stops at 0.
    return std::max(0, y - gap - area.top()) + margins.top() + margins.bottom();
}

}  // namespace almacenario
