#pragma once

#include <QLineEdit>
#include <QString>
#include <functional>

class QTimer;

namespace almacenario {

// The field a keyboard-emulating scanner types into. Return delivers the text as one scan, except
// inside a burst: a scanner types a multi-line QR code as lines separated by Return, every keystroke
// a few milliseconds after the previous one. A Return that follows the previous keystroke that closely
// becomes a line break, and the scan is delivered once no keystroke has arrived for SETTLE_MS. A person
// typing a code and pressing Return gets the scan at once.
class ScanField : public QLineEdit {
    Q_OBJECT

public:
    // Keystrokes closer than this belong to the same burst (scanners type every 1–15 ms).
    static constexpr int BURST_GAP_MS = 30;
    // Quiet time after a Return inside a burst before the gathered lines are one scan.
    static constexpr int SETTLE_MS = 80;

    explicit ScanField(QWidget* parent = nullptr);

    // The time source in milliseconds, replaceable so that tests can play a person's typing speed.
    void set_clock(std::function<qint64()> clock);
    // Delivers a gathered burst at once (no-op when nothing is waiting).
    void flush();
    bool waiting() const;

signals:
    // The trimmed text of one scan; lines of a multi-line code are separated by "\n".
    void scanned(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void deliver();

    std::function<qint64()> clock_;
    qint64 last_key_ms_ = -1;
    QTimer* settle_ = nullptr;
};

}  // namespace almacenario
