#include "HeldStandardError.h"

// The Windows program has no console, and its toolkit always finds the
// desktop: there is nothing to hold.
HeldStandardError::HeldStandardError() {}

HeldStandardError::~HeldStandardError() {}

void HeldStandardError::Release() {}

void HeldStandardError::Drop() {}
