// The stored form of the passwords in profiles and settings, with the pass phrase of the
// settings ("PassPhrase", default: the built-in one). Obscuring, not encryption.
#pragma once

#include <string>

namespace tarvelo {

// Sets the pass phrase used from now on (SettingsFile::Load does this; empty: the built-in one).
void SetPasswordPassPhrase(const std::string& passPhrase);
const std::string& PasswordPassPhrase();

std::string ObscureStoredPassword(const std::string& password);
// Empty for an empty, malformed or damaged stored text.
std::string RevealStoredPassword(const std::string& stored);
// True for an empty text and for one in the stored form; false for anything else (a password
// written in clear, which RevealStoredPassword turns into an empty one).
bool IsStoredPassword(const std::string& stored);

}  // namespace tarvelo
