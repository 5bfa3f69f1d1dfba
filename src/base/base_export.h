#pragma once

#include <QtGlobal>

// The base library is shared: the host and the module use its one copy in the process (one
// private folder, one system clock). Only what is marked with this is visible outside it.
#if defined(QUENDRAL_BASE_BUILDING)
#define QUENDRAL_BASE_EXPORT Q_DECL_EXPORT
#else
#define QUENDRAL_BASE_EXPORT Q_DECL_IMPORT
#endif
