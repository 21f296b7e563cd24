#pragma once

// Every service of the program on a fresh database, seen through the permission proxy of a session
// with the given permissions; and a workbook written by openpyxl.

#include "app/app_paths.h"
#include "app/build_services.h"
#include "application/auth/auth_service.h"
#include "application/auth/auth_session.h"
#include "application/authorization/authorized_services.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace almacenario::testing {

struct FullServices {
    TempDatabase temp;
    AppPaths paths = app_paths_for_root(temp.folder());
    ApplicationServices services = build_services(
        temp.shared(), paths, AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});

    AuthorizedServices authorized(const PermissionSet& permissions = ALL_PERMISSIONS) const {
        AuthSession session;
        session.user_id = 1;
        session.username = QStringLiteral("prueba");
        session.display_name = QStringLiteral("Prueba");
        session.permissions = permissions;
        return authorize_services(services, session);
    }
};

// Runs a Python script with the system interpreter (which has the distribution's openpyxl).
inline void run_python(const char* script, const QStringList& arguments) {
    const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess process;
    process.start(interpreter, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

}  // namespace almacenario::testing
