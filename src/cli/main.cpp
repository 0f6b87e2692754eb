// tarvelo-run: the headless runner; dispatches to the command that handles the arguments.
#include <string>
#include <vector>

#include "cli/run_command.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return tarvelo::cli::RunCommandMain(arguments);
}
