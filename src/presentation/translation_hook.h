#pragma once

#include <QString>

namespace almacenario {

// A Spanish source text in the current interface language, for text that is painted rather than held
// by a widget (the translation manager rewrites widget texts by itself).
QString translate_ui_text(const QString& spanish);

}  // namespace almacenario
