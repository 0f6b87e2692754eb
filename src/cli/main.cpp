// tarvelo-run: the headless runner; dispatches to the command that handles the arguments.
#include <iostream>
#include <string>
#include <vector>

#include "cli/obscure_password_command.h"
#include "cli/run_command.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (tarvelo::cli::IsObscurePasswordCommand(arguments)) {
        return tarvelo::cli::ObscurePasswordMain(arguments, std::cin, std::cout, std::cerr);
    }
    return tarvelo::cli::RunCommandMain(arguments);
}
