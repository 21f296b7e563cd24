#pragma once

#include <QFont>

namespace almacenario {

// The font of printed labels: DejaVu Sans (regular or bold) registered from its TrueType file
// once per process, so PDF files embed it and every accent and Polish letter prints. Falls back
// to Arial and then to the toolkit's sans-serif font when the files are missing. Needs a
// QGuiApplication.
QFont label_font(bool bold, double point_size);

}  // namespace almacenario
