#pragma once

// Moved to the base library.
#include "base/signal_wait.h"
