#include "app/bootstrap.h"
#include "app/constants.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <exception>

using namespace almacenario;

int main(int argc, char* argv[]) {
    try {
        QCoreApplication application(argc, argv);
        QCoreApplication::setOrganizationName(VENDOR_NAME);
        QCoreApplication::setApplicationName(APPLICATION_NAME);
        const bool smoke_test = QCoreApplication::arguments().contains(QStringLiteral("--smoke-test"));

        const BootstrappedApplication started = bootstrap_application();
        std::printf("Almacenario %s: datos en %s\n", qPrintable(PACKAGE_VERSION),
                    qPrintable(QDir::toNativeSeparators(started.paths.root)));
        if (smoke_test) {
            std::printf("FROZEN SMOKE TEST: OK\n");
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "No se ha podido iniciar la aplicación.\n\n%s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "No se ha podido iniciar la aplicación.\n");
    }
    return 1;
}
