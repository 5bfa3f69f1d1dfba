#pragma once

// Moved to the base library.
#include "base/clock.h"
