// Compiled with the user interface's include paths: the layers it builds on are reachable.
#include "application/catalog/catalog_api.h"
#include "app/settings.h"
#include "domain/records.h"
