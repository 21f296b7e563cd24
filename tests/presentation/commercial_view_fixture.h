#pragma once

// Real commercial, inventory and catalogue services over a fresh database, handed to the commercial
// windows as the session's services, plus drivers for the boxes those windows open.

#include "article_pages_fixture.h"
#include "shell_test_support.h"
#include "support/commercial_fixture.h"

#include <QComboBox>

namespace almacenario::testing {

struct CommercialViews : CommercialFixture {
    QApplication& application = test_application();
    std::shared_ptr<CommercialService> commercial_ptr{std::shared_ptr<CommercialService>{}, &commercial};

    // Without a session every action is offered (the windows are tested without the proxy).
    AuthorizedServices services(std::optional<AuthSession> session = std::nullopt) const {
        return {.catalog = catalog_ptr,
                .inventory = inventory_ptr,
                .commercial = commercial_ptr,
                .session = std::move(session)};
    }

    static AuthSession session_with(PermissionSet permissions) {
        AuthSession session;
        session.user_id = 2;
        session.permissions = std::move(permissions);
        return session;
    }

    PriceInput net_price(const char* net, const char* vat = "21") {
        return {.net = AmountInput(net), .vat_percent = AmountInput(vat)};
    }
};

inline void choose_data(QComboBox* combo, const QVariant& data) {
    const int index = combo->findData(data);
    ASSERT_GE(index, 0) << "no entry with that value";
    combo->setCurrentIndex(index);
}

inline void choose_text(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
}

}  // namespace almacenario::testing
