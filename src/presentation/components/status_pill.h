#pragma once

#include <QLabel>
#include <QStyledItemDelegate>

namespace almacenario {

// Model role that carries the stock status code ("correcto", "bajo", "agotado") for the delegate.
inline constexpr int STOCK_STATUS_ROLE = Qt::UserRole + 1;

// "Correcto", "Stock bajo", "Agotado"; any other status in title case.
QString status_pill_text(const QString& status);

// A centred label showing a stock status in its own colours, the same in both themes.
class StatusPill : public QLabel {
    Q_OBJECT

public:
    explicit StatusPill(const QString& status, QWidget* parent = nullptr);

    const QString& status() const { return status_; }
    void set_status(const QString& status);

private:
    QString status_;
};

// Paints a status pill in a table cell from the status code held in `status_role` of the index.
class StatusPillDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit StatusPillDelegate(QObject* parent = nullptr, int status_role = STOCK_STATUS_ROLE);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int status_role_;
};

}  // namespace almacenario
