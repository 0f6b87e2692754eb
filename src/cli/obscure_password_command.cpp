// tarvelo-run --obscure-password -: the stored form of a password read from standard input.
#include "cli/obscure_password_command.h"

#include <iterator>

#include "platform/terminal.h"
#include "profile/settings.h"
#include "profile/stored_password.h"

namespace tarvelo::cli {

namespace {

// Turns one line of standard input into the stored form of a password, so the password itself is
// never taken as an argument. IsObscurePasswordCommand claims the arguments on the option alone;
// ObscurePasswordMain then has this stricter parser refuse anything but the option followed by "-"
// and a settings file. Settings are loaded before the password is read, so a settings file that
// fails to load ends the command without a prompt. Only the stored form goes to out; the prompt
// and messages go to err.
bool ParseArguments(const std::vector<std::string>& arguments, std::string& settingsFile) {
    bool sawCommand = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--obscure-password" && i + 1 < arguments.size() && arguments[i + 1] == "-") {
            sawCommand = true;
            ++i;
        } else if (a == "--settings" && i + 1 < arguments.size()) {
            settingsFile = arguments[++i];
        } else if (a.rfind("--settings=", 0) == 0) {
            settingsFile = a.substr(11);
        } else {
            return false;
        }
    }
    return sawCommand;
}

}  // namespace

// Matches the option even without its "-", so "--obscure-password secret" ends in this command's
// usage error instead of falling through to the profile modes.
bool IsObscurePasswordCommand(const std::vector<std::string>& arguments) {
    for (const auto& a : arguments) {
        if (a == "--obscure-password") {
            return true;
        }
    }
    return false;
}

std::string ObscurePasswordUsage() {
    return "usage: tarvelo-run --obscure-password - [--settings FILE]\n"
           "  Reads a password from standard input (one line) and prints the stored form that\n"
           "  profiles (FTPPass) and settings (SMTPPassword, FTPSitePassword<n>) keep.\n"
           "  Example: printf '%s\\n' \"$PASSWORD\" | tarvelo-run --obscure-password -\n";
}

int ObscurePasswordMain(const std::vector<std::string>& arguments, std::istream& in,
                        std::ostream& out, std::ostream& err) {
    std::string settingsPath;
    if (!ParseArguments(arguments, settingsPath)) {
        err << "tarvelo-run: the password is read from standard input only, never from the "
               "command line\n"
            << ObscurePasswordUsage();
        return 2;
    }
    // The pass phrase may be set in the settings file; the stored form must match it.
    SettingsFile settings;
    const std::string located = SettingsFile::LocateFile(settingsPath);
    if (!settings.Load(located)) {
        err << "tarvelo-run: " << settings.Error() << "\n";
        return 2;
    }

    std::string password;
    {
        // The block ends the lifetime of hidden before the rest of the input is read and before
        // anything is written to out.
        const platform::HiddenInput hidden;
        if (hidden.Active()) {
            err << "Password: " << std::flush;
        }
        std::getline(in, password);
        if (hidden.Active()) {
            err << "\n";
        }
    }
    // getline drops only the \n, so a CRLF line end would leave its \r in the password.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    // Line ends after the first line are let through, so "abc\n\n" is accepted, while "abc\ndef"
    // is refused rather than cut to its first line.
    std::string rest(std::istreambuf_iterator<char>(in), {});
    if (rest.find_first_not_of("\r\n") != std::string::npos) {
        err << "tarvelo-run: standard input holds more than one line; a password is one line\n";
        return 2;
    }
    const std::string stored = ObscureStoredPassword(password);
    if (stored.empty()) {
        err << "tarvelo-run: the password could not be obscured\n";
        return 2;
    }
    out << stored << "\n";
    return 0;
}

}  // namespace tarvelo::cli
