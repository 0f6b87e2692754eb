// File masks of the ZIP engine: "*", "?", character sets "<...>" with ranges and negation.
#pragma once

#include <string>

namespace tarvelo::zip {

// Matches `text` against `mask` without regard to (ASCII) letter case. "*" matches any run of
// characters, delimiters included; "?" exactly one character; "<abc>" one character of the set,
// "<a-f>" a range by character code, "<!..>" or "<^..>" one character not in the set. A mask
// with an unclosed "<" matches nothing.
bool MatchMask(const std::string& mask, const std::string& text);

// True when the text holds one of the wildcard characters * ? < > |.
bool HasWildcards(const std::string& text);

}  // namespace tarvelo::zip
