// kvtool: reach one network device from the command line.
#include <iostream>

#include "KvToolArgs.h"
#include "KvToolCommands.h"

int main(int argc, char** argv) {
    KvToolArgs args;
    std::string error;
    // argv + 1 skips the program's own name.
    if (!ParseKvToolArgs({argv + 1, argv + argc}, args, error)) {
        std::cerr << "kvtool: " << error << "\n" << KvToolUsage();
        // Usage errors exit with 2, apart from the 1 that a failed command returns through
        // KvToolFail.
        return 2;
    }
    if (args.m_bHelp) {
        std::cout << KvToolUsage();
        return 0;
    }
    const KvToolCommand* command = FindKvToolCommand(args.m_sCommand);
    if (!command) {
        std::cerr << "kvtool: unknown command " << args.m_sCommand << "\n" << KvToolUsage();
        return 2;
    }
    if (args.m_Args.size() < command->m_nMinArgs || args.m_Args.size() > command->m_nMaxArgs) {
        std::cerr << "kvtool: wrong number of arguments for " << args.m_sCommand << "\n"
                  << KvToolUsage();
        return 2;
    }
    // Every command needs --address except discover and those KvToolCommandIsLocal accepts.
    if (command->m_sName != "discover" && !KvToolCommandIsLocal(args.m_sCommand) &&
        args.m_sAddress.empty()) {
        std::cerr << "kvtool: --address is needed\n";
        return 2;
    }
    return command->m_pRun(args);
}
