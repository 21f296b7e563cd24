#pragma once

#include <QString>

namespace almacenario {

// Translation of a Spanish source text into the interface language, for text that is painted rather
// than held by a widget (the translation manager rewrites widget texts by itself).
QString translate_ui_text(const QString& spanish);

}  // namespace almacenario
