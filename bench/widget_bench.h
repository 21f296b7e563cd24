#pragma once

#include "bench_support.h"

#include <QApplication>
#include <functional>
#include <vector>

namespace almacenario::bench {

// The main of a benchmark that drives widgets: a QApplication (offscreen unless the environment names a
// platform), the benchmarks with their ratios, then `release`, which drops what holds widgets while the
// application still exists.
inline int run_widget_benchmarks(int argc, char** argv, const std::vector<Ratio>& ratios,
                                 const std::function<void()>& release = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const int status = run_with_ratios(argc, argv, ratios);
    if (release) {
        release();
    }
    return status;
}

}  // namespace almacenario::bench
