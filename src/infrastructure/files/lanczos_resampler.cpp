/*
 * Resizes images with a three-lobed Lanczos filter, one axis at a time. The image is copied into a
 * tightly packed byte buffer of one or four channels, and for each axis a table of input weights
 * per output position is built. A horizontal pass writes floats, a vertical pass turns them into
 * bytes, and the result is copied back into an image. Colours are filtered premultiplied by alpha,
 * so that transparent pixels do not bleed into their neighbours.
 */
#include "infrastructure/files/lanczos_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace almacenario {
namespace {

constexpr double LOBES = 3.0;

double lanczos(double x) {
    x = std::fabs(x);
    // The formula below would be 0 / 0 at the centre, where the filter's limit is 1.
    if (x < 1e-12) {
        return 1.0;
    }
    if (x >= LOBES) {
        return 0.0;
    }
    const double px = std::numbers::pi * x;
    return LOBES * std::sin(px) * std::sin(px / LOBES) / (px * px);
}

// For each output position, the first input index and the normalised weights of its inputs.
struct Contributions {
    // weights[i] of an output position belongs to input first + i, so both vectors are indexed by
    // output position and have `target` entries.
    std::vector<int> first;
    std::vector<std::vector<float>> weights;
};

// Both sizes must be positive; lanczos_resize makes sure of it.
Contributions contributions(int source, int target) {
    Contributions result;
    result.first.resize(static_cast<std::size_t>(target));
    result.weights.resize(static_cast<std::size_t>(target));
    const double scale = static_cast<double>(source) / target;
    const double stretch = std::max(1.0, scale);  // widen the filter when shrinking
    // From 100 to 50 samples the scale is 2 and the support 6: output 10 has its centre at 21 and
    // reads inputs 15 to 26. From 100 to 200 the filter is not widened, the support stays 3 and
    // output 10, centred at 5.25, reads inputs 2 to 8.
    const double support = LOBES * stretch;
    for (int out = 0; out < target; ++out) {
        const double center = (out + 0.5) * scale;
        const int begin = std::max(0, static_cast<int>(std::floor(center - support)));
        const int end = std::min(source, static_cast<int>(std::ceil(center + support)));
        std::vector<float> weights;
        double total = 0.0;
        for (int in = begin; in < end; ++in) {
            const double w = lanczos((in + 0.5 - center) / stretch);
            weights.push_back(static_cast<float>(w));
            total += w;
        }
        for (float& w : weights) {
            // Near the edges part of the filter falls outside the image and is dropped. Dividing
            // by the sum of what is left makes the weights add up to 1, so a flat colour keeps its
            // value right up to the border.
            w = static_cast<float>(w / total);
        }
        result.first[static_cast<std::size_t>(out)] = begin;
        result.weights[static_cast<std::size_t>(out)] = std::move(weights);
    }
    return result;
}

std::uint8_t clamp_byte(float value) {
    // The filter has negative lobes, so sums next to sharp edges can leave the byte range: -4.2
    // becomes 0 and 262.6 becomes 255. A plain cast would give wrong values there.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Resizes interleaved 8-bit samples (`channels` per pixel) of a width × height image.
std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& pixels, int width, int height,
                                   int channels, QSize size) {
    // The two tables are independent, so width and height may change by different factors, and one
    // may shrink while the other grows.
    const Contributions across = contributions(width, size.width());
    const Contributions down = contributions(height, size.height());
    const auto c = static_cast<std::size_t>(channels);
    // Horizontal pass into floats, then vertical pass into bytes.
    std::vector<float> middle(static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(height) * c);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row =
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * c;
        float* out = middle.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width()) * c;
        for (int x = 0; x < size.width(); ++x) {
            const auto& weights = across.weights[static_cast<std::size_t>(x)];
            const std::uint8_t* in =
                row + static_cast<std::size_t>(across.first[static_cast<std::size_t>(x)]) * c;
            for (std::size_t k = 0; k < c; ++k) {
                float sum = 0.0F;
                for (std::size_t i = 0; i < weights.size(); ++i) {
                    sum += weights[i] * in[i * c + k];
                }
                out[static_cast<std::size_t>(x) * c + k] = sum;
            }
        }
    }
    std::vector<std::uint8_t> result(static_cast<std::size_t>(size.width()) *
                                     static_cast<std::size_t>(size.height()) * c);
    const std::size_t stride = static_cast<std::size_t>(size.width()) * c;
    for (int y = 0; y < size.height(); ++y) {
        const auto& weights = down.weights[static_cast<std::size_t>(y)];
        const std::size_t first = static_cast<std::size_t>(down.first[static_cast<std::size_t>(y)]);
        std::uint8_t* out = result.data() + static_cast<std::size_t>(y) * stride;
        // Channels need no separate loop in this pass: the sample one row down in the same channel
        // is always exactly `stride` further on.
        for (std::size_t x = 0; x < stride; ++x) {
            float sum = 0.0F;
            for (std::size_t i = 0; i < weights.size(); ++i) {
                sum += weights[i] * middle[(first + i) * stride + x];
            }
            out[x] = clamp_byte(sum);
        }
    }
    return result;
}

}  // namespace

QImage lanczos_resize(const QImage& image, QSize size) {
    // A width or height of zero or less counts as empty, so the divisions and buffer sizes further
    // on only see positive sizes.
    if (image.isNull() || size.isEmpty()) {
        return {};
    }
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const bool alpha = image.hasAlphaChannel();
    const QImage source =
        grey ? image
             : image.convertToFormat(alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    const int channels = grey ? 1 : 4;
    const auto row_bytes = static_cast<std::size_t>(source.width() * channels);
    std::vector<std::uint8_t> pixels(row_bytes * static_cast<std::size_t>(source.height()));
    for (int y = 0; y < source.height(); ++y) {
        // Copied row by row because QImage pads its scan lines to 4 bytes while resample expects
        // none: a grey row of 5 pixels takes 8 bytes in the image and 5 in the buffer.
        std::copy_n(source.constScanLine(y), row_bytes,
                    pixels.data() + row_bytes * static_cast<std::size_t>(y));
    }
    const std::vector<std::uint8_t> resized =
        resample(pixels, source.width(), source.height(), channels, size);
    QImage result(size, grey ? QImage::Format_Grayscale8
                             : (alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888));
    const auto out_bytes = static_cast<std::size_t>(size.width() * channels);
    for (int y = 0; y < size.height(); ++y) {
        std::copy_n(resized.data() + out_bytes * static_cast<std::size_t>(y), out_bytes, result.scanLine(y));
    }
    if (grey) {
        return result;
    }
    if (alpha) {
        // Ringing may push a premultiplied colour above its alpha; keep every pixel valid.
        for (int y = 0; y < result.height(); ++y) {
            std::uint8_t* p = result.scanLine(y);
            for (int x = 0; x < result.width(); ++x, p += 4) {
                // Byte 3 is the alpha in this format. A colour of 120 with alpha 100 is lowered to
                // 100, the highest value a premultiplied pixel may hold, before the conversion
                // below divides by alpha.
                p[0] = std::min(p[0], p[3]);
                p[1] = std::min(p[1], p[3]);
                p[2] = std::min(p[2], p[3]);
            }
        }
        return result.convertToFormat(QImage::Format_ARGB32);
    }
    return result.convertToFormat(QImage::Format_RGB32);
}

}  // namespace almacenario
