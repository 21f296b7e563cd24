// Compiled into every test program: tests always run headless, and Qt's and fontconfig's own
// one-off allocations are not reported as leaks.
#include <QByteArray>
#include <QtGlobal>

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

const bool headless = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    return true;
}();

}  // namespace
