#include "shell_test_support.h"

#include "app/constants.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace almacenario {
namespace {

// The window icon travels inside the program, so an installed copy shows it wherever it runs from.
TEST(ApplicationIcon, IsCompiledInWithEverySizeAWindowManagerAsksFor) {
    testing::test_application();
    const QIcon icon(QStringLiteral(":/") + APPLICATION_ICON);
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    }
    // Drawn, not blank: the corners are see-through and the middle is not.
    const QImage image = icon.pixmap(QSize(48, 48)).toImage();
    ASSERT_EQ(image.size(), QSize(48, 48));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(24, 24)), 255);
}

}  // namespace
}  // namespace almacenario
