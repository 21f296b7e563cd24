#pragma once

#include "application/assets/material_asset_port.h"

namespace almacenario {

// Limits of photos.
inline constexpr qint64 MAX_SOURCE_BYTES = 20971520;  // an image file offered as a photo
inline constexpr qint64 MAX_PHOTO_BYTES = 10485760;   // a stored photo
inline constexpr int MAX_EDGE = 1400;                 // longest side of a normalised photo, in pixels
// Images with more pixels are decoded at a reduced size where the format allows it, and refused
// otherwise, so that decoding never needs more memory than this budget allows.
inline constexpr qint64 MAX_DECODED_PIXELS = 40'000'000;

// The photo an image becomes: a PNG of at most MAX_PHOTO_BYTES and normally at most MAX_EDGE pixels
// on its longest side, upright as its EXIF orientation says, grey or colour as it was, with alpha
// only when it has transparency. A PNG that is already that small is kept byte for byte (after
// checking that it decodes). ValidationError for data that is not an image.
Photo normalized_photo(const QByteArray& data);

// Whether the bytes start with the PNG signature.
bool has_png_signature(const QByteArray& data);

}  // namespace almacenario
