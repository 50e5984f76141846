// Planted for the "layers_plant" test: rdap may not use route, above it.
#include "route/rdap_bootstrap.h"
