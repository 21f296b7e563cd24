// Compiled with the user interface's include paths: must fail, the storage layer is out of reach.
#include "infrastructure/database/database.h"
