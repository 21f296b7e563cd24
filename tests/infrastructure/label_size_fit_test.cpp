// Which article label sizes hold both codes: the label center opens on the first one that does.
#include "infrastructure/files/label_sheet_writer.h"
#include "support/gui_application.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace almacenario {
namespace {

// Lays out one label of the given size in the mode that asks for both codes and counts the barcode
// items left in the layout. The test runs this for three SKUs on each of three sizes, so a layout
// that drops or adds the bars changes the count.
int barcodes_on(LabelSize size, const QString& sku) {
    const MaterialLabelData data{sku,
                                 QStringLiteral("Tornillo hexagonal M6 acero"),
                                 {},
                                 QStringLiteral("Almacén > Estantería A > Balda 2")};
    // Only the first position of the sheet is laid out, so the count is per label.
    const LabelLayout layout = sized_material_label_layout(data, sized_sheet_positions(size).front(), size,
                                                           LabelCodeMode::Both, true);
    return static_cast<int>(
        std::count_if(layout.items.begin(), layout.items.end(),
                      [](const LabelItem& item) { return item.kind == LabelItem::Kind::Barcode; }));
}

TEST(LabelSizeFit, BesideTheQrCodeOnlyTheMediumAndLargeLabelsHoldAScannableBarcodeOfAUsualSku) {
    testing::ensure_gui_application();
    // From 9 to 15 characters: longer texts need more bars in the same width.
    for (const char* sku : {"MAT-00001", "TOR-M6-INOX", "ELEC-CABLE-2X15"}) {
        SCOPED_TRACE(sku);
        EXPECT_EQ(barcodes_on(LabelSize::Small, QString::fromLatin1(sku)), 0)
            << "printed as text: too thin to scan";
        EXPECT_EQ(barcodes_on(LabelSize::Medium, QString::fromLatin1(sku)), 1);
        EXPECT_EQ(barcodes_on(LabelSize::Large, QString::fromLatin1(sku)), 1);
    }
}

}  // namespace
}  // namespace almacenario
