// The e-mail and FTP implementation the headless runner hands to its runs.
#include "cli/delivery_factory.h"

#include "delivery/curl_delivery_service.h"

namespace tarvelo::cli {

std::unique_ptr<run::DeliveryService> MakeDeliveryService() {
    return std::make_unique<delivery::CurlDeliveryService>();
}

}  // namespace tarvelo::cli
