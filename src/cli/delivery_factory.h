// The e-mail and FTP implementation the headless runner hands to its runs.
#pragma once

#include <memory>

#include "run/delivery_service.h"

namespace tarvelo::cli {

// The delivery layer's libcurl service (a run given none reports e-mail and FTP as not
// available).
std::unique_ptr<run::DeliveryService> MakeDeliveryService();

}  // namespace tarvelo::cli
