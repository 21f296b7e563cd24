/*
 * Compares texts without regard to case by folding both through ICU.
 */
#include "domain/text_folding.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace almacenario {

QString fold_case(const QString& text) {
    icu::UnicodeString folded(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding can lengthen the text ("ß" becomes "ss"), so the length is taken from the result,
    // whose characters are copied out.
    return QString(reinterpret_cast<const QChar*>(folded.getBuffer()), folded.length());
}

bool equal_folded(const QString& left, const QString& right) {
    return fold_case(left) == fold_case(right);
}

}  // namespace almacenario
