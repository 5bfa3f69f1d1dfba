#pragma once

// Moved to the base library.
#include "base/temp_folder.h"
