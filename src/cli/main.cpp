// tarvelo-run: the headless runner; dispatches to the command that handles the arguments.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/archive_commands.h"
#include "cli/obscure_password_command.h"
#include "cli/run_command.h"
#include "platform/process_start.h"
#include "platform/terminal.h"

// Picks one command for the whole process and returns its result as the exit code. The two
// platform calls come first, so they hold for whichever command follows. The password and archive
// commands are asked first whether the arguments are theirs; a lone --help or -h prints all three
// usage texts, and whatever is left, even an empty list, goes to the profile modes.
int main(int argc, char** argv) {
    tarvelo::platform::KeepFreedMemory();
    tarvelo::platform::FailWritesPastFileSizeLimit();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (tarvelo::cli::IsObscurePasswordCommand(arguments)) {
        return tarvelo::cli::ObscurePasswordMain(arguments, std::cin, std::cout, std::cerr);
    }
    if (tarvelo::cli::IsArchiveCommand(arguments)) {
        return tarvelo::cli::ArchiveCommandMain(arguments);
    }
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(tarvelo::cli::RunCommandUsage().c_str(), stdout);
        std::fputs(("\n" + tarvelo::cli::ArchiveCommandUsage()).c_str(), stdout);
        std::fputs(("\n" + tarvelo::cli::ObscurePasswordUsage()).c_str(), stdout);
        return 0;
    }
    return tarvelo::cli::RunCommandMain(arguments);
}
