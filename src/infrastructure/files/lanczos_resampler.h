#pragma once

#include <QImage>
#include <QSize>

namespace almacenario {

// `image` resized to `size` with a separable Lanczos-3 filter (Qt's smooth scaling is bilinear).
// Colour is filtered premultiplied by alpha, so transparent pixels never bleed their colour into
// their neighbours. Grayscale8 images stay Grayscale8; every other image comes back as ARGB32 when
// it has an alpha channel and RGB32 otherwise.
QImage lanczos_resize(const QImage& image, QSize size);

}  // namespace almacenario
