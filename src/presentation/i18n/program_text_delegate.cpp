/*
 * Formats the value with the base delegate first, then translates the resulting string with
 * translate_text.
 */
#include "presentation/i18n/program_text_delegate.h"

#include "presentation/i18n/translation_manager.h"

namespace almacenario {

QString ProgramTextDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    return translate_text(QStyledItemDelegate::displayText(value, locale));
}

}  // namespace almacenario
