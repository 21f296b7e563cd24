// Scanned texts from anywhere: reading one must never crash or loop, and the payloads the program
// prints must read back as what they name.
#include "application/operations/scan_payload.h"
#include "fuzz_inputs.h"

#include <cstdint>
#include <cstdlib>

namespace almacenario::fuzz {

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool has_separator(const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('|') || c == QLatin1Char(';') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n')) {
            return true;
        }
    }
    return false;
}

}  // namespace

int scan_payload_input(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ScanTarget target = parse_scan_text(text);
    require(target.kind != ScanTarget::Kind::LocationId || target.location_id >= 0);

    // The first line is a code, the rest a name or path: printed and read back.
    const QString code = text.section(QLatin1Char('\n'), 0, 0);
    const QString name = text.section(QLatin1Char('\n'), 1);
    const Id id = static_cast<Id>(size * 7919);
    const ScanTarget location = parse_scan_text(location_payload(id, code, name));
    require(location.kind == ScanTarget::Kind::LocationId && location.location_id == id);
    if (!has_separator(code)) {
        const ScanTarget material = parse_scan_text(material_payload(code, name));
        require(material.kind == ScanTarget::Kind::MaterialCode && material.code == code.trimmed());
    }
    return 0;
}

}  // namespace almacenario::fuzz

// The normal tests replay the stored inputs through the same function (tests/reliability).
#ifndef ALMACENARIO_FUZZ_REGRESSION
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return almacenario::fuzz::scan_payload_input(data, size);
}
#endif
