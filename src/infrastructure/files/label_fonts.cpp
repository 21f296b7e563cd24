/*
 * Resolves which font family label text uses and builds ready-to-draw QFont values from it. The
 * first call to label_font fills a static pair of family names, trying each list of font files in
 * order; later calls only read that pair, so no file is registered twice.
 */
#include "infrastructure/files/label_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace almacenario {
namespace {

struct FontFamilies {
    QString regular;
    QString bold;
};

QString register_first(const QStringList& files) {
    for (const QString& file : files) {
        if (!QFile::exists(file)) {
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0) {
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A file that exists but cannot be loaded, or reports no family, does not end the search;
        // the next path is tried.
        if (!families.isEmpty()) {
            return families.first();
        }
    }
    return QStringLiteral("sans-serif");
}

const FontFamilies& families() {
    static const FontFamilies registered{
        register_first({QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                        QStringLiteral("/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf"),
                        QStringLiteral("C:/Windows/Fonts/arial.ttf")}),
        register_first({QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
                        QStringLiteral("/usr/share/fonts/dejavu-sans-fonts/DejaVuSans-Bold.ttf"),
                        QStringLiteral("C:/Windows/Fonts/arialbd.ttf")}),
    };
    return registered;
}

}  // namespace

QFont label_font(bool bold, double point_size) {
    QFont font(bold ? families().bold : families().regular);
    // A regular and a bold file can report the same family name, so the weight must be set as well
    // to select the bold face.
    font.setBold(bold);
    font.setPointSizeF(point_size);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}  // namespace almacenario
