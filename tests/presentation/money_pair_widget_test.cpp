/*
 * Types into the net, gross and VAT fields of the money pair widget and checks the amounts that
 * follow. The side edited last is the source: the other one is computed from it, and a VAT change
 * recomputes that other one as well. input_mode() tells which side is the source, and
 * calculation() returns the same figures as exact values.
 */
#include "presentation/components/money_pair_widget.h"
#include "article_pages_fixture.h"
#include "domain/errors.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace almacenario {
namespace {

// Replaces a box's text as a user would: select everything, then type.
void retype(QDoubleSpinBox* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Types into the combo's inner line edit, which exists only while the combo is editable;
// lineEdit() is null otherwise.
void retype_vat(QComboBox* combo, const QString& text) {
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
}

class MoneyPairWidgetTest : public ::testing::Test {
protected:
    // Must stay above the widget: members are built in declaration order, and the widget needs the
    // application.
    QApplication& application = testing::test_application();
    MoneyPairWidget widget;
};

TEST_F(MoneyPairWidgetTest, TheSideTypedLastDrivesTheOtherAndSurvivesAVatChange) {
    retype(widget.net_field(), QStringLiteral("1"));
    EXPECT_EQ(widget.gross_field()->text(), QStringLiteral("1.21 €"));
    EXPECT_EQ(widget.input_mode(), INPUT_MODE_NET);

    // 2.42 / 1.21 = 2.00, and gross becomes the source.
    retype(widget.gross_field(), QStringLiteral("2.42"));
    EXPECT_EQ(widget.net_field()->text(), QStringLiteral("2.00 €"));
    EXPECT_EQ(widget.input_mode(), INPUT_MODE_GROSS);

    // Gross was typed last, so it stays and net moves: 2.42 / 1.10 = 2.20.
    retype_vat(widget.vat_field(), QStringLiteral("10"));
    EXPECT_EQ(widget.gross_field()->text(), QStringLiteral("2.42 €"));
    EXPECT_EQ(widget.net_field()->text(), QStringLiteral("2.20 €"));
    EXPECT_EQ(widget.input_mode(), INPUT_MODE_GROSS);

    const PriceCalculation price = widget.calculation();
    EXPECT_EQ(price.net.to_string(), QStringLiteral("2.20"));
    EXPECT_EQ(price.gross.to_string(), QStringLiteral("2.42"));
    EXPECT_EQ(price.vat_percent.to_string(), QStringLiteral("10.00"));
}

// Each edit writes the other box once; the written box does not answer back.
TEST_F(MoneyPairWidgetTest, AnEditWritesTheOtherSideOnceWithoutFeedback) {
    QSignalSpy net_changes(widget.net_field(), &QDoubleSpinBox::valueChanged);
    QSignalSpy gross_changes(widget.gross_field(), &QDoubleSpinBox::valueChanged);
    // A single digit is a single keystroke, so one valueChanged per box is the exact count. 5 /
    // 1.21 = 4.132, rounded to 4.13.
    retype(widget.gross_field(), QStringLiteral("5"));
    EXPECT_EQ(gross_changes.count(), 1);
    EXPECT_EQ(net_changes.count(), 1);
    EXPECT_EQ(widget.input_mode(), INPUT_MODE_GROSS);
    EXPECT_EQ(widget.net_field()->text(), QStringLiteral("4.13 €"));
}

// Amounts are exact: 0.1 + 0.2 style drift would show 0.29 or 0.31 here.
TEST_F(MoneyPairWidgetTest, SetValuesShowsTheStoredCentsAndKeepsItsMode) {
    // The second argument is the decimal exponent: 30 with -2 is 0.30, and 1000 with -2 is 10.00
    // percent.
    widget.set_values(Money::from_int(30, -2), Money::from_int(33, -2), Percent::from_int(1000, -2),
                      INPUT_MODE_GROSS);
    EXPECT_EQ(widget.vat_field()->currentText(), QStringLiteral("10"));
    EXPECT_EQ(widget.net_field()->text(), QStringLiteral("0.30 €"));
    EXPECT_EQ(widget.gross_field()->text(), QStringLiteral("0.33 €"));
    EXPECT_EQ(widget.input_mode(), INPUT_MODE_GROSS);

    // An unknown mode falls back to net, so the empty gross is replaced by 1.00 x 1.21.
    widget.set_values(Money::from_int(100, -2), Money{}, default_vat(), QStringLiteral("other"));
    EXPECT_EQ(widget.input_mode(), INPUT_MODE_NET);
    EXPECT_EQ(widget.gross_field()->text(), QStringLiteral("1.21 €"));

    widget.reset();
    EXPECT_EQ(widget.net_field()->text(), QStringLiteral("0.00 €"));
    EXPECT_EQ(widget.gross_field()->text(), QStringLiteral("0.00 €"));
    EXPECT_EQ(widget.vat_field()->currentText(), QStringLiteral("21"));
}

TEST_F(MoneyPairWidgetTest, AnUnreadableVatKeepsTheFieldsAndFailsTheCalculation) {
    retype(widget.net_field(), QStringLiteral("2"));
    retype_vat(widget.vat_field(), QStringLiteral("abc"));
    // Still 2 x 1.21: the last readable rate stays in the fields, but calculation() refuses to use
    // it.
    EXPECT_EQ(widget.gross_field()->text(), QStringLiteral("2.42 €"));
    EXPECT_THROW(widget.calculation(), ValidationError);

    // An empty rate is not an error, unlike "abc": it stands for the default of 21.
    widget.vat_field()->setEditText(QString());
    EXPECT_EQ(widget.calculation().vat_percent.to_string(), QStringLiteral("21.00"));
}

}  // namespace
}  // namespace almacenario
