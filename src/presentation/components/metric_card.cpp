/*
 * Stacks three labels in a frame and lets the value, and optionally the detail, be replaced later.
 */
#include "presentation/components/metric_card.h"

#include "presentation/theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace almacenario {

MetricCard::MetricCard(const QString& title, const QString& value, const QString& detail, QWidget* parent)
    : QFrame(parent),
      title_(new QLabel(title, this)),
      value_(new QLabel(value, this)),
      detail_(new QLabel(detail, this)) {
    setObjectName(OBJECT_CARD);
    title_->setObjectName(OBJECT_METRIC_LABEL);
    value_->setObjectName(OBJECT_METRIC_VALUE);
    // Shares the title's object name, so a style rule for that name reaches both.
    detail_->setObjectName(OBJECT_METRIC_LABEL);
    detail_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(4);
    layout->addWidget(title_);
    layout->addWidget(value_);
    layout->addWidget(detail_);
    // Takes up spare height, keeping the labels at the top.
    layout->addStretch();
}

void MetricCard::set_value(const QString& value, const std::optional<QString>& detail) {
    value_->setText(value);
    // An empty string still counts as given and clears the label.
    if (detail) {
        detail_->setText(*detail);
    }
}

}  // namespace almacenario
