// Removes passwords from text on its way into the run log.
#pragma once

#include <string>
#include <vector>

namespace tarvelo::delivery {

// Every line that leaves the delivery code for a log passes through a SecretFilter: command
// lines that carry credentials ("PASS ...", "AUTH ...") lose their arguments, and any literal
// occurrence of a registered secret is masked.
class SecretFilter {
  public:
    // Registers a password; texts shorter than four characters are not searched for.
    void AddSecret(const std::string& secret);
    std::string Filter(const std::string& text) const;

  private:
    std::vector<std::string> secrets_;
};

}  // namespace tarvelo::delivery
