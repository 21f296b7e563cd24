#include "app/command_line.h"
#include "app/logging.h"
#include "presentation/startup/application_startup.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char* argv[]) {
    // Nothing may end in std::terminate: whatever escapes start-up still reaches standard error
    // (and the log, once it exists) and ends the process with status 1.
    try {
        almacenario::install_fatal_message_handler();
        if (almacenario::is_command_line_request(argc, argv)) {
            return almacenario::run_command_line(argc, argv);
        }
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--smoke-test") == 0) {
                return almacenario::run_smoke_test(argc, argv);
            }
        }
        return almacenario::run(argc, argv);
    } catch (const std::exception& error) {
        almacenario::record_exception(error);
        std::fprintf(stderr, "No se ha podido iniciar la aplicación.\n\n%s\n", error.what());
    } catch (...) {
        almacenario::record_current_exception();
        std::fprintf(stderr, "No se ha podido iniciar la aplicación.\n");
    }
    return 1;
}
