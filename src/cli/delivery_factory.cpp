// The e-mail and FTP implementation the headless runner hands to its runs.
#include "cli/delivery_factory.h"

namespace tarvelo::cli {

std::unique_ptr<run::DeliveryService> MakeDeliveryService() {
    return nullptr;
}

}  // namespace tarvelo::cli
