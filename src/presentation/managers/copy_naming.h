#pragma once

#include <QString>
#include <QStringList>

namespace almacenario {

// The proposed name of a copy: a trailing number is increased keeping its zero padding ("Caja 009" gives
// "Caja 010"), any other text gets " 2" ("Estantería 2"), an empty one "Copia 2"; the number grows until
// the result differs, ignoring case, from every trimmed value of `existing`.
QString copy_label(const QString& value, const QStringList& existing);

}  // namespace almacenario
