// The e-mail and FTP steps the headless runner hands to its runs, over the libcurl clients.
#include "cli/delivery_factory.h"

#include "delivery/curl_ftp_client.h"
#include "delivery/curl_mail_sender.h"

namespace tarvelo::cli {

std::unique_ptr<run::DeliveryService> MakeDeliveryService() {
    return std::make_unique<run::DeliveryService>(std::make_unique<delivery::CurlFtpClient>(),
                                                  std::make_unique<delivery::CurlMailSender>());
}

}  // namespace tarvelo::cli
