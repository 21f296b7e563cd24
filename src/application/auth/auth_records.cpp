/*
 * Holds the table of built-in roles and two text helpers that measure in code points instead of
 * UTF-16 units. Both helpers walk surrogate pairs by the same rule, so a text cut to a limit also
 * passes a length check against it.
 */
#include "application/auth/auth_records.h"

namespace almacenario {

const std::vector<RoleDefinition>& role_definitions() {
    // Built on the first call and shared afterwards. The administrator takes ALL_PERMISSIONS, so a
    // code added there reaches that role by itself, while the other roles list their codes and
    // need an edit.
    static const std::vector<RoleDefinition> definitions = {
        {ADMIN_ROLE_NAME, QStringLiteral("Acceso completo y administración de usuarios y roles."),
         ALL_PERMISSIONS},
        {QStringLiteral("Gestor"),
         QStringLiteral("Gestión completa del almacenario sin administración de usuarios."),
         {PERM_INVENTORY_VIEW, PERM_ARTICLES_MANAGE, PERM_CATALOG_MANAGE, PERM_STOCK_MANAGE,
          PERM_COMMERCIAL_MANAGE, PERM_EXPORT, PERM_BACKUP}},
        {QStringLiteral("Operador"),
         QStringLiteral("Consulta, escaneo, recuentos y movimientos de stock."),
         {PERM_INVENTORY_VIEW, PERM_STOCK_MANAGE}},
        {QStringLiteral("Consulta"), QStringLiteral("Acceso de solo consulta."), {PERM_INVENTORY_VIEW}},
    };
    return definitions;
}

qsizetype code_point_length(const QString& text) {
    qsizetype count = 0;
    // A pair counts once and a lone surrogate also counts as one: "a😀" has size 3 but gives 2.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++count;
    }
    return count;
}

QString cut_to_code_points(const QString& text, qsizetype max_length) {
    qsizetype count = 0;
    qsizetype i = 0;
    // i counts UTF-16 units and count counts code points. For "a😀b" with a limit of 2, i goes to 1
    // and then 3, so left(3) keeps the letter and the whole pair. A limit of zero or less gives an
    // empty text.
    while (i < text.size() && count < max_length) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
        ++count;
    }
    return text.left(i);
}

}  // namespace almacenario
