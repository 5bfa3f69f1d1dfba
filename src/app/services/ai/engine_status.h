#pragma once

namespace quendral {

// Where the start of the on-device model stands; values are only compared for identity.
enum class EngineStatus {
    unloaded, // no start has run yet, or a failed start was reset for a retry
    loading,  // a start is under way (file, install, load)
    ready,    // the model is loaded, for the life of the process
    error,    // the last start failed or the machine cannot run the model
};

} // namespace quendral
