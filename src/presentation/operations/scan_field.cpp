#include "presentation/operations/scan_field.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

namespace almacenario {

ScanField::ScanField(QWidget* parent) : QLineEdit(parent), settle_(new QTimer(this)) {
    setClearButtonEnabled(true);
    settle_->setSingleShot(true);
    settle_->setInterval(SETTLE_MS);
    connect(settle_, &QTimer::timeout, this, &ScanField::deliver);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    clock_ = [started] { return started->elapsed(); };
}

void ScanField::set_clock(std::function<qint64()> clock) {
    clock_ = std::move(clock);
}

bool ScanField::waiting() const {
    return settle_->isActive();
}

void ScanField::flush() {
    if (settle_->isActive()) {
        deliver();
    }
}

void ScanField::keyPressEvent(QKeyEvent* event) {
    const qint64 now = clock_();
    const bool in_burst = last_key_ms_ >= 0 && now - last_key_ms_ <= BURST_GAP_MS;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted either way: a Return must never reach the dialog's default button.
        event->accept();
        last_key_ms_ = now;
        if (in_burst || settle_->isActive()) {
            // The line edit keeps the break in its text and shows it as a blank.
            end(false);
            insert(QStringLiteral("\n"));
            settle_->start();
        } else {
            deliver();
        }
        return;
    }
    if (!event->text().isEmpty()) {
        last_key_ms_ = now;
        if (settle_->isActive()) {
            settle_->start();
        }
    }
    QLineEdit::keyPressEvent(event);
}

void ScanField::deliver() {
    settle_->stop();
    QString value = text();
    // The scanner's closing Return is not part of the code.
    while (value.endsWith(QLatin1Char('\n'))) {
        value.chop(1);
    }
    if (value != text()) {
        setText(value);
    }
    emit scanned(value.trimmed());
}

}  // namespace almacenario
