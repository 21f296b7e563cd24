/*
 * Tells from the environment, read anew on each call, whether windows stay invisible.
 */
#include "presentation/startup/headless.h"

#include <QString>
#include <QtGlobal>

namespace almacenario {

bool headless_platform() {
    return qEnvironmentVariable("QT_QPA_PLATFORM").trimmed().toLower() == QLatin1String("offscreen");
}

}  // namespace almacenario
