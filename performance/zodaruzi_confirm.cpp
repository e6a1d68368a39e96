#include "performance/zodaruzi_confirm.h"

// Interim: the Vezaze Zodaruzi is not built yet, so no track is explored and no pattern waits
// to be kept or discarded.
int16_t ConfirmZodaruziChange(int32_t) { return kZodaruziNothingPending; }
