// Planted for the "layers_plant" test: port43 may not use its peer rdap.
#include "rdap/rdap_json.h"
