#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

namespace almacenario::testing {

// Drawing text (PDF label sheets) needs a QGuiApplication; test programs have none of their own.
inline void ensure_gui_application() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "almacenario_tests";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
}

}  // namespace almacenario::testing
