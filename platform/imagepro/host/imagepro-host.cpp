// imagepro-host: the imaging host's way of driving a capture driver, for
// trying and testing drivers on this platform. It loads the driver, tells it
// its window and ini file, and makes the calls of a script, one a line: the
// entry's name and its arguments. Each call's result and every message box
// shown during it are printed; the images received are saved as TIFF files.
// The exit status is 0 when every call succeeded, 1 when one failed, 2 when
// the driver or the script could not be used.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "IpDriverModule.h"
#include "IpHostSession.h"
#include "IpImage.h"
#include "IpMessageLoop.h"
#include "IpScriptReader.h"

namespace {

// Printed to standard output for --help, and to standard error after an unknown argument. Its
// option list follows the branches of Parse.
constexpr const char* USAGE = R"(Usage: imagepro-host [options] [SCRIPT]
Loads a capture driver and makes the calls of SCRIPT (standard input when
none is given, or "-"), one call a line:

  AcqOpen | AcqClose | AcqSnap | AcqClearScreen | AcqErrorMsg
  AcqControl CODE [VALUE] [ARGUMENTS]   codes in decimal or 0x...; 0x8000 queries.
                      48: LEFT TOP RIGHT BOTTOM   52: VERTICAL HORIZONTAL
                      25: VERSION   54, 69: [INI FILE]   "null" passes no record
  AcqGetImage FILE [WIDTH HEIGHT TYPE | image HANDLE]   the frame as an image
  AcqGetLine FILE                       the frame line by line
  AcqAdd COUNT DIVISOR FILE [cancel-after=STEP]
  AcqTimeLapse PATH COUNT FIRST INTERVAL [LEFT TOP RIGHT BOTTOM]
               [kill-after=FRAME] [pause-after=FRAME] [user=N]
  AcqTimeLapseKill
  AcqSoftPassThruOpen X Y | AcqSoftPassThru FILE | AcqSoftPassThruClose
  AcqConfigDlgProc                      the driver's configuration dialog
  AcqHardPassThruOpen | AcqSetPalette | AcqStart | AcqFreeze | AcqPutLine
  AcqHardPassThruClose | AcqHardPassThruSetWindow | AcqHardPassThruPaint
  Answer Yes|No|Ok|Cancel               the answer to the next message box
                                        (otherwise its default button)

Words in double quotes may hold blanks; '#' starts a comment. Images are
saved as TIFF files under the names given (relative to --output).

Options:
  --driver PATH        the driver (default: captaluvo.so beside this program)
  --ini PATH           the host's ini file (default: imagepro-host.ini)
  --output DIR         folder of the files the script names (default: .)
  --virtual-clock      timers run on a virtual clock: waits take no time
  --trace-timers       print every timer set, tick and kill
  --image-memory BYTES the image memory the host allows (default: no limit)
  --help               this text

A time lapse's pause-after=FRAME waits for a line on standard input once
that frame is saved (the script then comes from a file).
)";

// The command line as Parse leaves it. An empty m_sDriver is filled in after parsing. An empty
// m_sOutput creates no folder. An empty or "-" m_sScript means standard input. An m_nImageMemory
// of 0 means no limit.
struct Options {
    std::string m_sDriver;
    std::string m_sIni = "imagepro-host.ini";
    std::string m_sOutput;
    std::string m_sScript;
    bool m_bVirtualClock = false;
    bool m_bTraceTimers = false;
    int64_t m_nImageMemory = 0;
};

// Reads the /proc/self/exe link so that how the program was started does not matter. When the link
// cannot be read, it falls back to argv0's own parent, which is relative whenever argv0 is.
std::string ProgramFolder(const char* argv0) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path(argv0) : self).parent_path().string();
}

// Walks argv once, left to right. A repeated option keeps its last value. --help prints the usage
// and exits with 0 at once, even after other arguments. A missing value, a bad memory size, an
// unknown option or a second script word prints a message to standard error and returns false.
bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value and moves i past it, so the loop never
        // reads it as an argument of its own. It fails when the option is the last argument.
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::cerr << "imagepro-host: " << arg << " needs a value\n";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--help") {
            std::cout << USAGE;
            std::exit(0);
        } else if (arg == "--driver") {
            if (!value(options.m_sDriver)) {
                return false;
            }
        } else if (arg == "--ini") {
            if (!value(options.m_sIni)) {
                return false;
            }
        } else if (arg == "--output") {
            if (!value(options.m_sOutput)) {
                return false;
            }
        } else if (arg == "--virtual-clock") {
            options.m_bVirtualClock = true;
        } else if (arg == "--trace-timers") {
            options.m_bTraceTimers = true;
        } else if (arg == "--image-memory") {
            std::string bytes;
            // The value may be decimal or 0x hexadecimal. A negative value is refused because it
            // would become a huge size_t limit when passed to IpImgSetMemoryLimit.
            if (!value(bytes) || !IpParseNumber(bytes, options.m_nImageMemory) ||
                options.m_nImageMemory < 0) {
                std::cerr << "imagepro-host: --image-memory needs a number of bytes\n";
                return false;
            }
        } else if (!arg.starts_with("--") && options.m_sScript.empty()) {
            options.m_sScript = arg;
        } else {
            std::cerr << "imagepro-host: unknown argument " << arg << "\n" << USAGE;
            return false;
        }
    }
    if (options.m_sDriver.empty()) {
        options.m_sDriver = ProgramFolder(argv[0]) + "/captaluvo.so";
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        return 2;
    }
    // file lives for all of main because script may point at it while the session reads lines.
    std::ifstream file;
    std::istream* script = &std::cin;
    if (!options.m_sScript.empty() && options.m_sScript != "-") {
        file.open(options.m_sScript);
        if (!file) {
            std::cerr << "imagepro-host: cannot read " << options.m_sScript << "\n";
            return 2;
        }
        script = &file;
    }
    // Creates any missing parent folders. A failure is not reported here and does not stop the
    // run.
    if (!options.m_sOutput.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.m_sOutput, error);
    }
    // The clock, the memory limit and the timer observer are process-wide, so they are set before
    // the driver is loaded and introduced.
    IpUseVirtualClock(options.m_bVirtualClock);
    IpImgSetMemoryLimit(static_cast<size_t>(options.m_nImageMemory));
    if (options.m_bTraceTimers) {
        // For example, id 7 with period 1000 at time 3000 prints "  timer 7 <event> 1000 ms at
        // 3000 ms". A period of 0 prints no period. std::endl flushes, so trace lines stay in
        // order with the call results on std::cout.
        IpSetTimerObserver([](const char* event, uintptr_t id, uint32_t period, uint32_t time) {
            std::cout << "  timer " << id << " " << event;
            if (period != 0) {
                std::cout << " " << period << " ms";
            }
            std::cout << " at " << time << " ms" << std::endl;
        });
    }

    IpDriverModule module;
    std::string error;
    if (!module.Load(options.m_sDriver, error)) {
        std::cerr << "imagepro-host: " << error << "\n";
        return 2;
    }
    // 0 means all calls succeeded, 1 means a call failed, and 2 means a bad script line or reader
    // error. The inner block destroys the session, which holds a reference to the module's
    // exports, before the observer is cleared and before module is destroyed at return.
    int status = 0;
    {
        // A pause reads from standard input only when the script comes from a file. When the
        // script itself is standard input, the pause input is nullptr, so a pause can never
        // swallow script lines.
        IpHostSettings settings{options.m_sIni, options.m_sOutput,
                                script == &std::cin ? nullptr : &std::cin};
        IpHostSession session(module.Exports(), settings, std::cout);
        session.Introduce();
        IpScriptReader reader(*script);
        IpScriptLine line;
        // Next returns false both at the end of input and on a malformed line. error stays empty
        // only at a clean end.
        while (reader.Next(line, error)) {
            if (!session.Run(line)) {
                status = 2;
                break;
            }
        }
        // A reader error goes to standard output with the call results, and it marks the script as
        // unusable.
        if (status == 0 && !error.empty()) {
            std::cout << error << std::endl;
            status = 2;
        }
        // Failed calls decide the status only when the script ran to its end without a line error.
        if (status == 0 && session.AnyFailed()) {
            status = 1;
        }
    }
    // Clears the process-wide observer once the session is gone and before module is destroyed at
    // return.
    IpSetTimerObserver({});
    return status;
}
