#pragma once

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;

namespace almacenario {

// A card of the summary page: a title, a large value and a word-wrapped detail.
class MetricCard : public QFrame {
    Q_OBJECT

public:
    explicit MetricCard(const QString& title, const QString& value = QStringLiteral("0"),
                        const QString& detail = QString(), QWidget* parent = nullptr);

    // Shows the value; the detail is replaced only when one is given.
    void set_value(const QString& value, const std::optional<QString>& detail = std::nullopt);

    QLabel* title_label() const { return title_; }
    QLabel* value_label() const { return value_; }
    QLabel* detail_label() const { return detail_; }

private:
    QLabel* title_;
    QLabel* value_;
    QLabel* detail_;
};

}  // namespace almacenario
