// The e-mail and FTP steps the headless runner hands to its runs, over the libcurl clients.
#pragma once

#include <memory>

#include "run/delivery_service.h"

namespace tarvelo::cli {

// The run's delivery steps with the libcurl clients (a run given none reports e-mail and FTP
// as not available).
std::unique_ptr<run::DeliveryService> MakeDeliveryService();

}  // namespace tarvelo::cli
