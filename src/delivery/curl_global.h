// One-time process-wide initialisation of libcurl.
#pragma once

namespace tarvelo::delivery {

// Calls curl_global_init exactly once, whichever thread gets here first.
void EnsureCurlInitialised();

}  // namespace tarvelo::delivery
