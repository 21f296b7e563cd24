// Compiled with the application layer's include paths: must fail, start-up wiring is above it.
#include "app/settings.h"
