// Test programs carry no embedded payload: each registers its own and names
// its checksum through SetExpectedPayloadChecksum.
#include "engine/install.h"

const uint32_t kPayloadChecksum = 0;
