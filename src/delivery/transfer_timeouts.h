// Time limits that keep an unattended transfer from hanging for ever.
#pragma once

namespace tarvelo::delivery {

struct TransferTimeouts {
    long connectSeconds = 30;   // TCP connect plus greeting and login
    long responseSeconds = 60;  // longest wait for one server reply
    long stallSeconds = 60;     // a transfer that moves no byte for this long is given up
    long totalSeconds = 0;      // the whole transfer, connect included; 0: no limit
};

}  // namespace tarvelo::delivery
