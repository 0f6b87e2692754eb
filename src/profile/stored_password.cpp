// Stored passwords with the pass phrase of the settings.
#include "profile/stored_password.h"

#include "util/password_obscuring.h"

namespace tarvelo {

namespace {

// Keeps one pass phrase for the whole process and hands it to the obscuring routines, so it must
// be set before the first password is read, and a password has to be revealed with the phrase it
// was obscured with.
std::string& CurrentPassPhrase() {
    static std::string phrase = util::kDefaultPassPhrase;
    return phrase;
}

}  // namespace

void SetPasswordPassPhrase(const std::string& passPhrase) {
    CurrentPassPhrase() = passPhrase.empty() ? util::kDefaultPassPhrase : passPhrase;
}

const std::string& PasswordPassPhrase() {
    return CurrentPassPhrase();
}

std::string ObscureStoredPassword(const std::string& password) {
    return util::ObscurePassword(password, CurrentPassPhrase());
}

std::string RevealStoredPassword(const std::string& stored) {
    return util::RevealPassword(stored, CurrentPassPhrase());
}

bool IsStoredPassword(const std::string& stored) {
    // Empty means no password, so it does not count as one in clear.
    return stored.empty() || util::IsStoredPasswordText(stored, CurrentPassPhrase());
}

}  // namespace tarvelo
