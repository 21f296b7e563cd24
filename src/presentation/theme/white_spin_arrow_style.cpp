/*
 * Draws the plus and minus of spin boxes on top of the Fusion style. Fusion first paints the whole
 * spin box, then the two button rectangles are looked up and a symbol is drawn in each. Spin
 * indicators requested as single primitives take a shorter path that replaces the base drawing.
 * Both paths end in the same static routine, so size and colour stay equal.
 */
#include "presentation/theme/white_spin_arrow_style.h"

#include "presentation/theme/theme.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace almacenario {

// QProxyStyle takes ownership of the Fusion style created here, so nothing else has to delete it.
WhiteSpinArrowStyle::WhiteSpinArrowStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// The integer division comes before the clamp: a 20 by 18 button gives 18 / 4 = 4, while a 10 by 8
// one gives 2, raised to 3.
int WhiteSpinArrowStyle::symbol_half_length(const QRect& rect) {
    return std::clamp(std::min(rect.width(), rect.height()) / 4, 3, 5);
}

void WhiteSpinArrowStyle::draw_symbol(QPainter* painter, const QRect& rect, bool plus) {
    if (painter == nullptr || rect.isEmpty()) {
        return;
    }
    const int half = symbol_half_length(rect);
    const QPoint centre = rect.center();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QColor(QString::fromLatin1(SPIN_ARROW_COLOR)), 3, Qt::SolidLine, Qt::RoundCap));
    painter->setBrush(Qt::NoBrush);
    painter->drawLine(centre.x() - half, centre.y(), centre.x() + half, centre.y());
    if (plus) {
        painter->drawLine(centre.x(), centre.y() - half, centre.x(), centre.y() + half);
    }
    painter->restore();
}

void WhiteSpinArrowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                        QPainter* painter, const QWidget* widget) const {
    if (option != nullptr && (element == PE_IndicatorSpinUp || element == PE_IndicatorSpinDown ||
                              element == PE_IndicatorSpinPlus || element == PE_IndicatorSpinMinus)) {
        draw_symbol(painter, option->rect, element == PE_IndicatorSpinUp || element == PE_IndicatorSpinPlus);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void WhiteSpinArrowStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                             QPainter* painter, const QWidget* widget) const {
    // The base call has to come first; run afterwards, it would paint over the symbols.
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_SpinBox || option == nullptr) {
        return;
    }
    if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
        if (spin->buttonSymbols == QAbstractSpinBox::NoButtons) {
            return;
        }
        // Asking through proxy() lets a style wrapped around this one decide the rectangles.
        draw_symbol(painter, proxy()->subControlRect(CC_SpinBox, spin, SC_SpinBoxUp, widget), true);
        draw_symbol(painter, proxy()->subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget), false);
    }
}

}  // namespace almacenario
