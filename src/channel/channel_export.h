#pragma once

#include <QtGlobal>

// The channel library is shared: the host and the module use its one copy in the process (one
// store of decoded page images). Only what is marked with this is visible outside it.
#if defined(QUENDRAL_CHANNEL_BUILDING)
#define QUENDRAL_CHANNEL_EXPORT Q_DECL_EXPORT
#else
#define QUENDRAL_CHANNEL_EXPORT Q_DECL_IMPORT
#endif
