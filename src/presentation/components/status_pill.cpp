#include "presentation/components/status_pill.h"

#include "presentation/theme/theme.h"
#include "presentation/translation_hook.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace almacenario {
namespace {

constexpr int PILL_RADIUS = 7;
constexpr int PILL_PADDING_VERTICAL = 3;
constexpr int PILL_PADDING_HORIZONTAL = 8;
// Room kept between a painted pill and the edges of its cell.
constexpr int CELL_MARGIN_HORIZONTAL = 4;
constexpr int CELL_MARGIN_VERTICAL = 2;

QString title_case(const QString& text) {
    QString result = text;
    bool after_letter = false;
    for (QChar& character : result) {
        if (character.isLetter()) {
            character = after_letter ? character.toLower() : character.toUpper();
            after_letter = true;
        } else {
            after_letter = false;
        }
    }
    return result;
}

QFont pill_font(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

// Rounded up: a width rounded down makes the painter elide text that does fit.
int text_width(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The painted pill for `text` in a cell with `cell_font`: the text and its padding.
QSize pill_size(const QFont& cell_font, const QString& text) {
    const QFont font = pill_font(cell_font);
    return {text_width(font, text) + 2 * PILL_PADDING_HORIZONTAL,
            QFontMetrics(font).height() + 2 * PILL_PADDING_VERTICAL};
}

// The cell that holds the pill with the margins kept around it: what a column sized to its contents gets.
QSize cell_size_for(const QFont& cell_font, const QString& text) {
    return pill_size(cell_font, text) + QSize(2 * CELL_MARGIN_HORIZONTAL, 2 * CELL_MARGIN_VERTICAL);
}

}  // namespace

QString status_pill_text(const QString& status) {
    if (status == QLatin1String("correcto")) {
        return QStringLiteral("Correcto");
    }
    if (status == QLatin1String("bajo")) {
        return QStringLiteral("Stock bajo");
    }
    if (status == QLatin1String("agotado")) {
        return QStringLiteral("Agotado");
    }
    return title_case(status);
}

StatusPill::StatusPill(const QString& status, QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    set_status(status);
}

void StatusPill::set_status(const QString& status) {
    status_ = status;
    setText(status_pill_text(status));
    // The one widget that sets its own colours: a status reads the same in both themes.
    const StatusColors colors = status_colors(status);
    setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: %3px; padding: %4px %5px; "
                                 "font-weight: 600;")
                      .arg(QLatin1String(colors.background), QLatin1String(colors.text))
                      .arg(PILL_RADIUS)
                      .arg(PILL_PADDING_VERTICAL)
                      .arg(PILL_PADDING_HORIZONTAL));
}

StatusPillDelegate::StatusPillDelegate(QObject* parent, int status_role)
    : QStyledItemDelegate(parent), status_role_(status_role) {}

void StatusPillDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    cell.text.clear();
    cell.icon = QIcon();
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    const QString status = index.data(status_role_).toString();
    if (status.isEmpty()) {
        return;
    }
    const QString text = translate_ui_text(status_pill_text(status));
    const QFont font = pill_font(cell.font);
    const QFontMetrics metrics(font);
    const QRect room = option.rect.adjusted(CELL_MARGIN_HORIZONTAL, CELL_MARGIN_VERTICAL,
                                            -CELL_MARGIN_HORIZONTAL, -CELL_MARGIN_VERTICAL);
    if (room.width() <= 2 * PILL_RADIUS || room.height() <= 0) {
        return;
    }
    // The same measure as the size hint, so a column sized to its contents shows the whole text.
    const QSize wanted = pill_size(cell.font, text);
    QRect pill(0, 0, std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
    pill.moveCenter(room.center());

    const StatusColors colors = status_colors(status);
    painter->save();
    painter->setClipRect(option.rect);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QLatin1String(colors.background)));
    painter->drawRoundedRect(pill, PILL_RADIUS, PILL_RADIUS);
    painter->setPen(QColor(QLatin1String(colors.text)));
    painter->setFont(font);
    const QRect text_rect = pill.adjusted(PILL_PADDING_HORIZONTAL, 0, -PILL_PADDING_HORIZONTAL, 0);
    painter->drawText(text_rect, Qt::AlignCenter,
                      metrics.elidedText(text, Qt::ElideRight, text_rect.width()));
    painter->restore();
}

QSize StatusPillDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString status = index.data(status_role_).toString();
    if (!status.isEmpty()) {
        // The font the cell is painted with, a font set by the model included.
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        size = size.expandedTo(cell_size_for(cell.font, translate_ui_text(status_pill_text(status))));
    }
    return size;
}

}  // namespace almacenario
