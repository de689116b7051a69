/*
 * Turns the process's argument list into a KvToolArgs, and holds the usage text printed for
 * --help. ParseKvToolArgs walks the arguments once: --help stops the walk at once, and --address
 * and --broadcast take the next argument as their value. The first other argument becomes the
 * command and the rest its arguments, in order. After the walk it requires a command, and an
 * address or broadcast interface unless KvToolCommandIsLocal names the command. The number of
 * arguments each command takes is not checked here.
 */
#include "KvToolArgs.h"

const char* KvToolUsage() {
    // The compiler joins these literals into one string, so the returned pointer stays valid for
    // the whole program.
    return "usage: kvtool --address A [--broadcast IFACE] COMMAND [ARGS]\n"
           "  discover                 ask A (and broadcast on IFACE with --broadcast)\n"
           "  info                     the device's identity\n"
           "  read-register R          one register (R decimal or 0x hexadecimal)\n"
           "  write-register R V       write V to R\n"
           "  read-memory R COUNT      COUNT bytes from R, in hexadecimal\n"
           "  genicam [FILE]           the device's GenICam XML, unpacked\n"
           "  console [LINE]           send LINE and a carriage return to the camera's\n"
           "                           console (serial port 1) and print its reply; without\n"
           "                           LINE, send each line read from standard input\n"
           "  link-serial [PORT]       link serial port PORT (default 1) to a pseudo-terminal\n"
           "                           for a terminal program; runs until interrupted\n"
           "  gev features             every GenICam feature below Root with its value\n"
           "  gev get F | set F V      read or write one feature (in its text form)\n"
           "  gev save FILE | load FILE  the device's configuration with its feature values\n"
           "  gev grab --count N --output DIR\n"
           "                           grab (below) through the GigE Vision device object\n"
           "  grab --count N --output DIR [--format bmp|tiff|raw|avi]\n"
           "                           grab N images (default 10) from stream channel 0 and\n"
           "                           save them in DIR as bitmaps (or TIFF or raw files) named\n"
           "                           by image id, never over an existing file; with rate and\n"
           "                           packet counts\n"
           "  grab ... --format avi --codec NAME [--quality Q] --output FILE.avi\n"
           "                           the images as one AVI movie: NAME rawvideo (uncompressed),\n"
           "                           mjpeg (Q 1 to 100, default 75), ffv1 or huffyuv (lossless)\n"
           "  grab --camera [--type KIND] [--set NAME=VALUE]... --count N --output DIR\n"
           "                           the same through a camera object of the camera registry:\n"
           "                           of kind KIND (VKR-Q2, ...), or of the kind the camera\n"
           "                           names; --set changes camera parameters and sends them\n"
           "                           to the camera first; colour images are saved as RGB\n"
           "  camera [--type VKR-XX] list | get NAME | set NAME VALUE | read-back | terminal\n"
           "                           the Kovra camera behind the device (its model asked\n"
           "                           over the console without --type): its parameters,\n"
           "                           one read or set and pushed, or a console session\n"
           "  xml-check FILE...        load each GenICam file (XML or zipped) without a\n"
           "                           device: its node count and load time, or its first\n"
           "                           problem; no --address needed\n"
           "  cameras                  the camera kinds of the camera registry and the\n"
           "                           module files they come from; no --address needed\n"
           "  --help                   this text\n";
}

// args is filled in place and not cleared first, so fields already set in it are kept; error is
// written only when false is returned.
bool ParseKvToolArgs(const std::vector<std::string>& argv, KvToolArgs& args, std::string& error) {
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // --help wins wherever it stands: the loop returns before any later argument is read, so
        // no command or address is then required, and args holds only what came before it.
        if (a == "--help" || a == "-h") {
            args.m_bHelp = true;
            return true;
        }
        // Options are recognised in any position, also after the command. --address replaces an
        // earlier value, while each --broadcast appends one more interface.
        if (a == "--address" || a == "--broadcast") {
            // An option as the last argument has no value, e.g. "kvtool info --address" fails with
            // "--address needs a value".
            if (i + 1 >= argv.size()) {
                error = a + " needs a value";
                return false;
            }
            (a == "--address" ? args.m_sAddress : args.m_Interfaces.emplace_back()) = argv[++i];
        } else if (args.m_sCommand.empty()) {
            // The first argument that is not an option is the command, e.g. "read-register 0x10
            // --address A" gives the command read-register, the argument 0x10 and the address A.
            args.m_sCommand = a;
        } else {
            // Every later argument that is not an option is kept in order.
            args.m_Args.push_back(a);
        }
    }
    // Also reached when the argument list is empty.
    if (args.m_sCommand.empty()) {
        error = "no command given";
        return false;
    }
    // An address or at least one --broadcast interface satisfies this check.
    if (args.m_sAddress.empty() && args.m_Interfaces.empty() &&
        !KvToolCommandIsLocal(args.m_sCommand)) {
        error = "--address is needed";
        return false;
    }
    return true;
}

// Only these two names count as local, and they are compared exactly, case included.
bool KvToolCommandIsLocal(const std::string& command) {
    return command == "xml-check" || command == "cameras";
}
