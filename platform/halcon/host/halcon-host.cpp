// halcon-host: runs the frame-grabber operators of an image-processing
// program, one a line, against interface libraries loaded by name.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <iostream>
#include <string>

#include "HHostProgram.h"
#include "HHostServices.h"
#include "HostScript.h"
#include "HostSession.h"

namespace {

// Printed on standard output for --help, and on standard error after an unexpected argument.
const char* const USAGE =
    "usage: halcon-host [--trace] [--interfaces DIR] [SCRIPT]\n"
    "\n"
    "Runs the operators of SCRIPT (standard input when it is missing or \"-\"), one a\n"
    "line, and prints each result or its error. Exits 1 when any line failed.\n"
    "\n"
    "  --interfaces DIR  where the interface libraries hFG<NAME>.so are (default: the\n"
    "                    folder of halcon-host)\n"
    "  --trace           the interfaces announce every host call they make\n"
    "\n"
    "Operators:\n"
    "  open_framegrabber NAME HRES VRES WIDTH HEIGHT STARTROW STARTCOLUMN FIELD BITS\n"
    "                    COLORSPACE GENERIC EXTERNALTRIGGER CAMERATYPE DEVICE PORT LINEIN\n"
    "                    (any argument after NAME may be default)\n"
    "  grab_image FILE                  grab_image_start MAXDELAY\n"
    "  grab_image_async MAXDELAY FILE   close_framegrabber\n"
    "  set_framegrabber_param NAME VALUE\n"
    "  get_framegrabber_param NAME\n"
    "  info_framegrabber NAME QUERY     (port, camera_type, general, defaults,\n"
    "                                    parameters, info_boards, revision or a number)\n"
    "  use N                            work on frame grabber N from now on\n"
    "\n"
    "Words in single quotes are texts; other words are integers or reals when they\n"
    "read as one. Images are written as TIFF files. '#' starts a comment.\n";

// Finds the folder of the running program through the /proc/self/exe link and falls back to "."
// when the link cannot be read; for example, "/opt/bin/halcon-host" gives "/opt/bin".
std::string OwnFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length; -1 on
    // failure ends up in the fallback.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    const std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

// Prints one error line: the operator or line label, the error number, its text and, if present,
// the detail in parentheses. A second line follows only when the interface reported a failed call
// by name.
void PrintError(const std::string& op, HError error, const std::string& detail) {
    std::cout << op << ": error " << error << ": " << HErrorText(error);
    if (!detail.empty()) {
        std::cout << " (" << detail << ")";
    }
    std::cout << "\n";
    const HReportedError reported = HTakeReportedError();
    if (!reported.m_sCall.empty()) {
        std::cout << "  reported by the interface: " << reported.m_sCall << " failed with "
                  << reported.m_nError << " at " << reported.m_sSource << ":" << reported.m_nLine
                  << "\n";
    }
}

}  // namespace

// Exits with 0 when every line ran, 1 when any line failed, and 2 for a bad command line or an
// unreadable script.
int main(int argc, char** argv) {
    std::string folder = OwnFolder();
    std::string script = "-";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::cout << USAGE;
            return 0;
        }
        if (arg == "--trace") {
            HROInfo.m_bTraceCalls = true;
        } else if (arg == "--interfaces" && i + 1 < argc) {
            folder = argv[++i];
        } else if ((arg.empty() || arg[0] != '-' || arg == "-") && i + 1 == argc) {
            script = arg;
        } else {
            std::cerr << "halcon-host: unexpected argument " << arg << "\n" << USAGE;
            return 2;
        }
    }
    std::ifstream file;
    if (script != "-") {
        file.open(script);
        if (!file) {
            std::cerr << "halcon-host: cannot read " << script << "\n";
            return 2;
        }
    }
    std::istream& input = script == "-" ? std::cin : file;

    bool failed = false;
    {
        HostSession session(folder, std::cout);
        std::vector<HostWord> words;
        std::string error;
        int line = 0;
        // A line whose words cannot be split comes back with error set and is counted as failed;
        // reading then goes on with the next line.
        while (HostReadLine(input, words, error, line)) {
            if (!error.empty()) {
                PrintError("line " + std::to_string(line), H_ERR_HOST_ARGUMENTS, error);
                failed = true;
                continue;
            }
            HTakeReportedError();  // nothing of an earlier line is kept
            const HError result = session.Run(words);
            if (result != H_OK) {
                // words is never empty here because only lines holding words are returned, so the
                // first word names the operator in the error.
                PrintError(words[0].m_sText, result, session.Detail());
                failed = true;
            }
            // Flushing after each line makes every result appear at once, even when the output is
            // a pipe.
            std::cout.flush();
        }
    }
    return failed ? 1 : 0;
}
