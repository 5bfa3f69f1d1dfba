#pragma once

// Moved to the base library.
#include "base/checked_save.h"
