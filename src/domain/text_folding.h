#pragma once

#include <QString>

namespace almacenario {

// Full Unicode case folding (ICU's default folding): "Straße" and "STRASSE" fold to the same text.
// QString::toCaseFolded only does simple one-to-one folding and must not be used for comparisons.
QString fold_case(const QString& text);

// True when both texts are equal under full case folding.
bool equal_folded(const QString& left, const QString& right);

}  // namespace almacenario
