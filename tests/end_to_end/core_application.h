#pragma once

// The one application object of the end-to-end tests: created on first use, alive until the process ends.

#include <QCoreApplication>

namespace almacenario::testing {

inline QCoreApplication& core_application() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "almacenario_end_to_end_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    return *QCoreApplication::instance();
}

}  // namespace almacenario::testing
