#include "presentation/translation_hook.h"

namespace almacenario {

// Spanish is the source language; the translation catalogue is consulted here once it is wired in.
QString translate_ui_text(const QString& spanish) {
    return spanish;
}

}  // namespace almacenario
