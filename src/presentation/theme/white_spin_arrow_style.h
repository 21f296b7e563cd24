#pragma once

#include <QProxyStyle>

namespace almacenario {

// Fusion, with a white plus and minus on the buttons of numeric fields in both themes.
class WhiteSpinArrowStyle : public QProxyStyle {
    Q_OBJECT

public:
    WhiteSpinArrowStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // Half the stroke length for a button rectangle: a quarter of its smaller side, kept within 3 to 5.
    static int symbol_half_length(const QRect& rect);
    static void draw_symbol(QPainter* painter, const QRect& rect, bool plus);
};

}  // namespace almacenario
