#pragma once

#include "application/maintenance/progress.h"

#include <memory>

class QProgressDialog;
class QWidget;

namespace almacenario {

// A modal progress window for one long operation. Its callback shows each step, keeps the window
// responsive and reports a click on "Cancelar" to the operation.
class ProgressWindow {
public:
    explicit ProgressWindow(QWidget* parent);
    ~ProgressWindow();

    ProgressCallback callback();

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace almacenario
