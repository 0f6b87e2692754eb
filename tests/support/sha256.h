// SHA-256 of test data as lower-case hex, for comparing contents with recorded digests.
#pragma once

#include <string>

namespace tarvelo::test {

std::string Sha256Hex(const std::string& data);

}  // namespace tarvelo::test
