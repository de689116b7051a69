// The toolkit reaching up into the GigE Vision library: must be refused.
#include "KvGigEVisionDevice.h"
