#pragma once

// The one application object of the widget tests: created on first use, alive until the process ends.

#include <QApplication>

namespace almacenario::testing {

inline QApplication& test_application() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "almacenario_presentation_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

}  // namespace almacenario::testing
