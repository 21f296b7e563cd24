#pragma once

#include <QString>

// The product and online help pages of the maker, fixed when the program is built.
#ifndef ALMACENARIO_PRODUCT_URL
#define ALMACENARIO_PRODUCT_URL "https://kestrova.com/almacenario"
#endif
#ifndef ALMACENARIO_HELP_URL
#define ALMACENARIO_HELP_URL "https://kestrova.com/almacenario/ayuda"
#endif

namespace almacenario {

inline const QString PRODUCT_URL = QStringLiteral(ALMACENARIO_PRODUCT_URL);
inline const QString HELP_URL = QStringLiteral(ALMACENARIO_HELP_URL);

}  // namespace almacenario
