// The entries a script calls, each as the host calls the driver: the
// arguments built from the line's words, the records the entry fills
// printed, the images it gives saved as TIFF files.
#include <array>
#include <climits>
#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "IpDialog.h"
#include "IpHostSession.h"
#include "IpImage.h"
#include "IpMessageLoop.h"
#include "IpTiff.h"

namespace {

using Args = std::vector<std::string>;

// Accepts what IpParseNumber reads, then rejects anything outside the int32 range; e.g. 3000000000
// fails with the word quoted in the error.
bool Number(const std::string& word, int32_t& value, std::string& error) {
    int64_t parsed = 0;
    if (!IpParseNumber(word, parsed) || parsed < INT32_MIN || parsed > INT32_MAX) {
        error = "not a 32-bit number: " + word;
        return false;
    }
    value = static_cast<int32_t>(parsed);
    return true;
}

// Reads args[first] up to args[first + count - 1] into values; too few words fail before any
// parsing, and on a bad word the values before it are already written.
bool Numbers(const Args& args, size_t first, size_t count, int32_t* values, std::string& error) {
    if (args.size() < first + count) {
        error = "needs " + std::to_string(count) + " numbers";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!Number(args[first + i], values[i], error)) {
            return false;
        }
    }
    return true;
}

// Options written "name=N" after the fixed arguments.
bool Options(const Args& args, size_t first, std::map<std::string, int32_t>& options,
             std::string& error) {
    // Each word must be name=N with a name already in options, so the caller's map both lists the
    // allowed names and holds their defaults; a repeated name keeps its last value. E.g.
    // cancel-after=5 sets options["cancel-after"] to 5, while cancel=5 or a bare 5 fails.
    for (size_t i = first; i < args.size(); ++i) {
        const size_t equals = args[i].find('=');
        if (equals == std::string::npos || !options.contains(args[i].substr(0, equals))) {
            error = "unexpected word " + args[i];
            return false;
        }
        if (!Number(args[i].substr(equals + 1), options[args[i].substr(0, equals)], error)) {
            return false;
        }
    }
    return true;
}

bool NoArgs(const Args& args, std::string& error) {
    if (!args.empty()) {
        error = "takes no arguments";
        return false;
    }
    return true;
}

// Saves an image the driver gave and frees it.
void SaveAndFree(IpHostSession& session, int32_t image, const std::string& name) {
    // The description is read before saving because its size and type are printed afterwards; a
    // failed save is reported as a failure and the line goes on.
    const std::string path = session.OutputPath(name);
    std::string error;
    IpImageDescription description;
    IpImgDescribe(image, description);
    if (IpSaveImageTiff(image, path, &error)) {
        session.Out() << "  saved " << path << " (" << description.m_nWidth << "x"
                      << description.m_nHeight << ", type " << description.m_nType
                      << (description.m_bChanged ? ", changed" : "") << ")" << std::endl;
    } else {
        session.Out() << "  cannot save " << path << ": " << error << std::endl;
        session.Report("saving", 1, true);
    }
    // Freed on both paths, so the driver's image does not outlive this call.
    IpImgFree(image);
}

// Entries without arguments whose 0 is success.
template <IpAcqOpenFn IpDriverExports::*Member>
bool Plain(IpHostSession& session, const Args& args, std::string& error, const char* name) {
    // The template takes only members of type IpAcqOpenFn, so every slot handed to it must share
    // that no-argument function type.
    if (!NoArgs(args, error)) {
        return false;
    }
    // A nonzero result is reported as a failure, yet the handler still returns true; only bad
    // script words make it return false.
    const int32_t result = (session.Driver().*Member)();
    session.Report(name, result, result != 0);
    return true;
}

// Wraps Plain in a lambda without captures so it converts to IpHostEntry; #member turns the slot
// name into the reported entry name.
#define IP_PLAIN_ENTRY(member)                                                 \
    [](IpHostSession& session, const Args& args, std::string& error) {         \
        return Plain<&IpDriverExports::member>(session, args, error, #member); \
    }

// ---- AcqControl --------------------------------------------------------------

void PrintRect(IpHostSession& session, const IpRect& rect) {
    session.Out() << "  rect " << rect.m_nLeft << " " << rect.m_nTop << " " << rect.m_nRight << " "
                  << rect.m_nBottom << std::endl;
}

// CODE and an optional VALUE come first; the words after them fill the record the operation needs,
// while the single word null makes the driver get a null pointer.
bool Control(IpHostSession& session, const Args& args, std::string& error) {
    int32_t code = 0, value = 0;
    if (args.empty() || !Number(args[0], code, error) ||
        (args.size() > 1 && !Number(args[1], value, error))) {
        // A parse error from Number is kept; the usage text is used only when no error was set.
        error = error.empty() ? "AcqControl CODE [VALUE] [ARGUMENTS]" : error;
        return false;
    }
    // rest starts after at most two words, so with only CODE given it is empty.
    const Args rest(args.begin() + std::min<size_t>(args.size(), 2), args.end());
    const bool null = rest.size() == 1 && rest[0] == "null";
    // CODE_MASK picks the operation that chooses the record; the other bits, such as QUERY, still
    // reach the driver inside code.
    const int32_t operation = code & IpControl::CODE_MASK;

    // These records live until after the AcqControl call because the driver reads or fills them
    // through pointer; the name buffer and the arrays start zeroed.
    std::array<char, IP_DRIVER_NAME_SIZE> name{};
    IpCapabilityRecord capabilities;
    IpRect rect;
    int16_t shorts[4] = {};
    int32_t longs[2] = {};
    std::string text;
    void* pointer = nullptr;
    if (!null) {
        switch (operation) {
            case IpControl::DRIVER_NAME:
                pointer = name.data();
                break;
            case IpControl::CAPABILITIES:
                // Only the first capability field comes from the script; printing afterwards
                // starts at offset 4, past it.
                if (!Numbers(rest, 0, 1, &capabilities.m_nFields[0], error)) {
                    return false;
                }
                pointer = &capabilities;
                break;
            case IpControl::HOST_WINDOW:
            case IpControl::CAMERA_DIALOG:
                // Both operations get the host's window pointer instead of a record.
                pointer = session.Window();
                break;
            case IpControl::CAPTURE_RECT:
                // A set call needs four numbers, read in order starting at m_nLeft; a query leaves
                // rect as constructed for the driver to fill.
                if ((code & IpControl::QUERY) == 0 && !Numbers(rest, 0, 4, &rect.m_nLeft, error)) {
                    return false;
                }
                pointer = &rect;
                break;
            case IpControl::BINNING: {
                // Binning is read as two int32 words and narrowed into the first two shorts, the
                // form the driver receives; e.g. "2 2" puts 2 in shorts[0] and shorts[1].
                int32_t binning[2] = {};
                if ((code & IpControl::QUERY) == 0) {
                    if (!Numbers(rest, 0, 2, binning, error)) {
                        return false;
                    }
                    shorts[0] = static_cast<int16_t>(binning[0]);
                    shorts[1] = static_cast<int16_t>(binning[1]);
                }
                pointer = shorts;
                break;
            }
            case IpControl::INI_SETTINGS:
            case IpControl::INI_PATH:
                // Without a word the session's ini path is sent; text owns the characters so
                // pointer stays valid through the call.
                text = rest.empty() ? session.Settings().m_sIniPath : rest[0];
                pointer = text.data();
                break;
            case IpControl::FULL_FRAME_RECT:
                pointer = &rect;
                break;
            case IpControl::BINNING_LIMITS:
                pointer = shorts;
                break;
            case IpControl::PIXEL_ASPECT:
                pointer = longs;
                break;
            // Other operations get a null pointer, and so print nothing afterwards.
            default:
                break;
        }
    }
    const int32_t answer = session.Driver().AcqControl(code, value, pointer);
    // Records are printed only when one was passed, so null and unlisted operations print nothing.
    if (pointer) {
        switch (operation) {
            case IpControl::DRIVER_NAME:
                session.Out() << "  name \"" << name.data() << "\"" << std::endl;
                break;
            case IpControl::CAPABILITIES:
                // Nonzero fields are printed by offset, stepping by 4 up to but not including
                // SIZE.
                for (size_t offset = 4; offset < IpCapabilityRecord::SIZE; offset += 4) {
                    if (capabilities.At(offset) != 0) {
                        session.Out() << "  capability at " << offset << " = "
                                      << capabilities.At(offset) << std::endl;
                    }
                }
                break;
            case IpControl::CAPTURE_RECT:
                // A set call does not echo the rect it sent; only a query prints it.
                if (code & IpControl::QUERY) {
                    PrintRect(session, rect);
                }
                break;
            case IpControl::FULL_FRAME_RECT:
                PrintRect(session, rect);
                break;
            case IpControl::BINNING:
                if (code & IpControl::QUERY) {
                    session.Out() << "  binning " << shorts[0] << " " << shorts[1] << std::endl;
                }
                break;
            case IpControl::BINNING_LIMITS:
                session.Out() << "  limits " << shorts[0] << " " << shorts[1] << " " << shorts[2]
                              << " " << shorts[3] << std::endl;
                break;
            case IpControl::PIXEL_ASPECT:
                session.Out() << "  values " << longs[0] << " " << longs[1] << std::endl;
                break;
            default:
                break;
        }
    }
    // Failure is decided by IpControlFailed from code, value and answer, not by the answer being
    // nonzero.
    session.Report("AcqControl", answer, IpControlFailed(code, value, answer));
    return true;
}

// ---- images --------------------------------------------------------------------

bool GetImage(IpHostSession& session, const Args& args, std::string& error) {
    // given stays -1 unless the script names an image or asks for one to be made; the driver
    // receives given as is.
    int32_t given = -1;
    bool ownImage = false;
    // FILE WIDTH HEIGHT TYPE makes an image owned here, FILE image HANDLE passes an existing
    // handle, and a lone FILE passes -1.
    if (args.size() == 4) {
        int32_t spec[3] = {};
        if (!Numbers(args, 1, 3, spec, error)) {
            return false;
        }
        given = IpImgCreate(spec[0], spec[1], spec[2], 0);
        if (given < 0) {
            error = "the host cannot make that image";
            return false;
        }
        ownImage = true;
    } else if (args.size() == 3 && args[1] == "image") {
        if (!Number(args[2], given, error)) {
            return false;
        }
    } else if (args.size() != 1) {
        error = "AcqGetImage FILE [WIDTH HEIGHT TYPE | image HANDLE]";
        return false;
    }
    const int32_t image = session.Driver().AcqGetImage(given);
    session.Report("AcqGetImage", image, image < 0);
    // A nonnegative answer is an image to save and free; on a negative answer an image made here
    // is freed, and a nonzero result from that free is reported as a failure.
    if (image >= 0) {
        SaveAndFree(session, image, args[0]);
    } else if (ownImage) {
        if (IpImgFree(given) != 0) {
            session.Out() << "  the host's own image " << given << " is gone" << std::endl;
            session.Report("image", given, true);
        }
    }
    return true;
}

// Every line of the frame, one call each, into an image of the size and
// depth the driver reports.
bool GetLines(IpHostSession& session, const Args& args, std::string& error) {
    if (args.size() != 1) {
        error = "AcqGetLine FILE";
        return false;
    }
    const IpDriverExports& driver = session.Driver();
    // Width, height and depth are queried from the driver with a null record; they size the image,
    // and ForBitDepth maps the depth to an image type.
    const int32_t width =
        driver.AcqControl(IpControl::CAPTURE_WIDTH | IpControl::QUERY, 0, nullptr);
    const int32_t height =
        driver.AcqControl(IpControl::CAPTURE_HEIGHT | IpControl::QUERY, 0, nullptr);
    const int32_t depth = driver.AcqControl(IpControl::BIT_DEPTH | IpControl::QUERY, 0, nullptr);
    const int32_t image = IpImgCreate(width, height, IpImageType::ForBitDepth(depth), 0);
    // An image that cannot be made is reported as a failure, but the line still counts as run.
    if (image < 0) {
        session.Out() << "  no image for " << width << "x" << height << " at " << depth << " bits"
                      << std::endl;
        session.Report("AcqGetLine", image, true);
        return true;
    }
    // Each line is written straight into the image at its line address while the data is open.
    const IpImageAccess access = IpImgOpenData(image, IpImageAccessMode::READ_WRITE, 0);
    int32_t result = 0;
    int32_t line = 0;
    for (; line < height && result == 0; ++line) {
        result = driver.AcqGetLine(0, line, width, IpImgLineAddress(access, line));
    }
    // The data is closed before the image is saved or freed.
    IpImgCloseData(access);
    if (result != 0) {
        session.Out() << "  line " << line - 1 << " not delivered" << std::endl;
    }
    session.Report("AcqGetLine", result, result != 0);
    if (result == 0) {
        SaveAndFree(session, image, args[0]);
    } else {
        IpImgFree(image);
    }
    return true;
}

// The progress of an average, counted and printed once it is over.
struct Progress {
    // Value of the last TOTAL call; zero means none came, and then nothing is printed.
    int32_t m_nTotal = 0;
    // Counts STEP calls, while m_nLastStep keeps the value of the latest one.
    int32_t m_nSteps = 0;
    int32_t m_nLastStep = 0;
    int32_t m_nDone = 0;
    int32_t m_nCancelAt = 0;  // the step answered with 1; 0 never
};
// CountProgress has only code and value to work with, so it reaches the Add call's Progress
// through this pointer, which is set only while AcqAdd runs.
Progress* g_pProgress = nullptr;

// A STEP whose value equals m_nCancelAt is answered with 1, every other call with 0; e.g.
// cancel-after=3 answers 1 only when the step value 3 arrives.
int32_t CountProgress(int32_t code, int32_t value) {
    Progress& progress = *g_pProgress;
    switch (code) {
        case IpProgress::TOTAL:
            progress.m_nTotal = value;
            return 0;
        case IpProgress::STEP:
            ++progress.m_nSteps;
            progress.m_nLastStep = value;
            return progress.m_nCancelAt != 0 && value == progress.m_nCancelAt ? 1 : 0;
        case IpProgress::DONE:
            ++progress.m_nDone;
            return 0;
        default:
            return 0;
    }
}

bool Add(IpHostSession& session, const Args& args, std::string& error) {
    int32_t counts[2] = {};
    // cancel-after defaults to 0, which never answers 1.
    std::map<std::string, int32_t> options{{"cancel-after", 0}};
    // Options start at index 3, after COUNT DIVISOR FILE.
    if (args.size() < 3 || !Numbers(args, 0, 2, counts, error) ||
        !Options(args, 3, options, error)) {
        error = error.empty() ? "AcqAdd COUNT DIVISOR FILE [cancel-after=STEP]" : error;
        return false;
    }
    Progress progress;
    progress.m_nCancelAt = options["cancel-after"];
    // The global points at this stack object only for the length of the AcqAdd call and is cleared
    // straight after it.
    g_pProgress = &progress;
    const int32_t image = session.Driver().AcqAdd(counts[0], counts[1], CountProgress);
    g_pProgress = nullptr;
    if (progress.m_nTotal != 0) {
        session.Out() << "  progress total " << progress.m_nTotal << ", " << progress.m_nSteps
                      << " steps up to " << progress.m_nLastStep << ", done " << progress.m_nDone
                      << std::endl;
    }
    // The driver answers with an image handle, or a negative value on failure.
    session.Report("AcqAdd", image, image < 0);
    if (image >= 0) {
        SaveAndFree(session, image, args[2]);
    }
    return true;
}

// ---- time lapse ----------------------------------------------------------------

struct TimeLapse {
    IpHostSession* m_pSession = nullptr;
    int32_t m_nKillAfter = 0;   // kill the series once this frame is saved
    int32_t m_nPauseAfter = 0;  // wait for a line of input once this frame is saved
};
// TellFrame reaches the session and the limits through this pointer, which is set only while
// AcqTimeLapse runs.
TimeLapse* g_pTimeLapse = nullptr;

// Called per frame with a flag; only SAVED frames are checked against pause-after and kill-after,
// and every path returns 0.
int32_t TellFrame(int32_t frame, int32_t flag, intptr_t user) {
    TimeLapse& lapse = *g_pTimeLapse;
    IpHostSession& session = *lapse.m_pSession;
    session.Out() << "  time lapse frame " << frame
                  << (flag == IpTimeLapseFlag::SAVED ? " saved" : " taking") << " at "
                  << IpGetTickCount() << " ms (user " << user << ")" << std::endl;
    if (flag != IpTimeLapseFlag::SAVED) {
        return 0;
    }
    // Pausing needs a pause input stream in the settings; without one the frame is only printed.
    if (frame == lapse.m_nPauseAfter && session.Settings().m_pPauseInput) {
        session.Out() << "  paused" << std::endl;
        std::string line;
        std::getline(*session.Settings().m_pPauseInput, line);
    }
    // AcqTimeLapseKill is called from within the driver's own callback, and its answer printed.
    if (frame == lapse.m_nKillAfter) {
        session.Out() << "  AcqTimeLapseKill = " << session.Driver().AcqTimeLapseKill()
                      << std::endl;
    }
    return 0;
}

bool RunTimeLapse(IpHostSession& session, const Args& args, std::string& error) {
    int32_t numbers[3] = {};
    IpRect region;
    bool withRegion = false;
    std::map<std::string, int32_t> options{{"kill-after", 0}, {"pause-after", 0}, {"user", 0}};
    // next is where options start: after PATH COUNT FIRST INTERVAL, or after the region when one
    // is given.
    size_t next = 4;
    if (args.size() < 4 || !Numbers(args, 1, 3, numbers, error)) {
        error =
            "AcqTimeLapse PATH COUNT FIRST INTERVAL [LEFT TOP RIGHT BOTTOM] [kill-after=N] "
            "[pause-after=N] [user=N]";
        return false;
    }
    // A region is read only when there are at least eight words and the fifth is not an option;
    // e.g. "out 10 0 500 0 0 640 480" has a region, "out 10 0 500 kill-after=3" has none.
    if (args.size() >= 8 && args[4].find('=') == std::string::npos) {
        if (!Numbers(args, 4, 4, &region.m_nLeft, error)) {
            return false;
        }
        withRegion = true;
        next = 8;
    }
    if (!Options(args, next, options, error)) {
        return false;
    }
    TimeLapse lapse{&session, options["kill-after"], options["pause-after"]};
    g_pTimeLapse = &lapse;
    // The driver gets the name joined to the output folder, as every file name here does.
    const std::string path = session.OutputPath(args[0]);
    const int32_t status =
        session.Driver().AcqTimeLapse(path.c_str(), numbers[0], numbers[1], numbers[2],
                                      withRegion ? &region : nullptr, TellFrame, options["user"]);
    g_pTimeLapse = nullptr;
    // Success here means the status equals FINISHED, not zero.
    session.Report("AcqTimeLapse", status, status != IpTimeLapseStatus::FINISHED);
    return true;
}

// ---- live preview ----------------------------------------------------------------

bool PreviewOpen(IpHostSession& session, const Args& args, std::string& error) {
    int32_t position[2] = {};
    if (args.size() != 2 || !Numbers(args, 0, 2, position, error)) {
        error = error.empty() ? "AcqSoftPassThruOpen X Y" : error;
        return false;
    }
    int32_t width = 0, height = 0;
    const int32_t result =
        session.Driver().AcqSoftPassThruOpen(position[0], position[1], &width, &height);
    // On success the surface is made large enough to hold the preview at its offset; e.g. X 10 Y
    // 20 with a 640x480 preview gives a 650x500 surface.
    if (result == 0) {
        session.Out() << "  preview " << width << "x" << height << std::endl;
        // The host's window holds the preview where it was asked for.
        session.PreviewSurface() =
            std::make_unique<IpSurface>(position[0] + width, position[1] + height);
    }
    session.Report("AcqSoftPassThruOpen", result, result != 0);
    return true;
}

bool PreviewPaint(IpHostSession& session, const Args& args, std::string& error) {
    if (args.size() != 1) {
        error = "AcqSoftPassThru FILE";
        return false;
    }
    // With no preview open the surface is null; the driver is still called with it, and nothing is
    // saved.
    std::unique_ptr<IpSurface>& surface = session.PreviewSurface();
    const int32_t result = session.Driver().AcqSoftPassThru(surface.get());
    session.Report("AcqSoftPassThru", result, result != 0);
    if (surface) {
        const std::string path = session.OutputPath(args[0]);
        // The surface's RGB bytes are saved as three 8-bit samples per pixel.
        if (IpWriteTiff(path, static_cast<uint32_t>(surface->m_nWidth),
                        static_cast<uint32_t>(surface->m_nHeight), 3, 8, surface->m_Rgb.data(),
                        &error)) {
            session.Out() << "  saved " << path << std::endl;
        } else {
            session.Out() << "  cannot save " << path << ": " << error << std::endl;
            session.Report("saving", 1, true);
        }
    }
    return true;
}

bool PreviewClose(IpHostSession& session, const Args& args, std::string& error) {
    if (!NoArgs(args, error)) {
        return false;
    }
    const int32_t result = session.Driver().AcqSoftPassThruClose();
    // The surface is dropped whatever the driver answers.
    session.PreviewSurface().reset();
    session.Report("AcqSoftPassThruClose", result, result != 0);
    return true;
}

// ---- the rest ----------------------------------------------------------------------

bool ErrorMessage(IpHostSession& session, const Args& args, std::string& error) {
    if (!NoArgs(args, error)) {
        return false;
    }
    // The driver writes into a zeroed 1024-byte buffer; its answer is reported as a length and
    // never as a failure.
    char text[1024] = {};
    const int32_t length = session.Driver().AcqErrorMsg(text);
    session.Out() << "  text \"" << text << "\"" << std::endl;
    session.Report("AcqErrorMsg", length, false);
    return true;
}

bool ConfigDialog(IpHostSession& session, const Args& args, std::string& error) {
    if (!NoArgs(args, error)) {
        return false;
    }
    // IpDialogBox runs the driver's dialog procedure on the host window; a negative result is
    // treated as no dialog being shown.
    const intptr_t result =
        IpDialogBox(IP_CONFIG_DIALOG_RESOURCE, session.Window(), session.Driver().AcqConfigDlgProc);
    if (result < 0) {
        session.Out() << "  dialog " << IP_CONFIG_DIALOG_RESOURCE << ": no interface available"
                      << std::endl;
    }
    session.Report("AcqConfigDlgProc", result, result < 0);
    return true;
}

// The entries that must answer as unavailable or do nothing; called with
// the host's window and empty records.
bool HardPassThruOpen(IpHostSession& session, const Args& args, std::string& error) {
    if (!NoArgs(args, error)) {
        return false;
    }
    const int32_t result = session.Driver().AcqHardPassThruOpen(session.Window());
    session.Report("AcqHardPassThruOpen", result, result != 0);
    return true;
}

bool SetPalette(IpHostSession& session, const Args& args, std::string& error) {
    if (!NoArgs(args, error)) {
        return false;
    }
    const int32_t result = session.Driver().AcqSetPalette(nullptr);
    session.Report("AcqSetPalette", result, result != 0);
    return true;
}

bool PutLine(IpHostSession& session, const Args& args, std::string& error) {
    if (!NoArgs(args, error)) {
        return false;
    }
    // Four zero bytes, passed with the arguments 0, 0 and 4.
    const uint8_t line[4] = {};
    const int32_t result = session.Driver().AcqPutLine(0, 0, 4, line);
    session.Report("AcqPutLine", result, result != 0);
    return true;
}

bool HardPassThruSetWindow(IpHostSession& session, const Args& args, std::string& error) {
    if (!NoArgs(args, error)) {
        return false;
    }
    // A rect as constructed, like the 1x1 surface below, is the empty record these calls get.
    const IpRect rect;
    const int32_t result = session.Driver().AcqHardPassThruSetWindow(session.Window(), &rect);
    session.Report("AcqHardPassThruSetWindow", result, result != 0);
    return true;
}

bool HardPassThruPaint(IpHostSession& session, const Args& args, std::string& error) {
    if (!NoArgs(args, error)) {
        return false;
    }
    IpSurface surface(1, 1);
    const int32_t result = session.Driver().AcqHardPassThruPaint(&surface);
    session.Report("AcqHardPassThruPaint", result, result != 0);
    return true;
}

}  // namespace

IpHostEntry IpFindHostEntry(const std::string& name) {
    // Built once on the first call; each script word maps to its handler, and an unknown name
    // gives null, which Run reports as no entry.
    static const std::map<std::string, IpHostEntry> entries = {
        {"AcqOpen", IP_PLAIN_ENTRY(AcqOpen)},
        {"AcqClose", IP_PLAIN_ENTRY(AcqClose)},
        {"AcqControl", Control},
        {"AcqConfigDlgProc", ConfigDialog},
        {"AcqSnap", IP_PLAIN_ENTRY(AcqSnap)},
        {"AcqGetLine", GetLines},
        {"AcqGetImage", GetImage},
        {"AcqAdd", Add},
        {"AcqClearScreen", IP_PLAIN_ENTRY(AcqClearScreen)},
        {"AcqTimeLapse", RunTimeLapse},
        {"AcqTimeLapseKill", IP_PLAIN_ENTRY(AcqTimeLapseKill)},
        {"AcqSoftPassThruOpen", PreviewOpen},
        {"AcqSoftPassThru", PreviewPaint},
        {"AcqSoftPassThruClose", PreviewClose},
        {"AcqErrorMsg", ErrorMessage},
        {"AcqHardPassThruOpen", HardPassThruOpen},
        {"AcqSetPalette", SetPalette},
        {"AcqStart", IP_PLAIN_ENTRY(AcqStart)},
        {"AcqFreeze", IP_PLAIN_ENTRY(AcqFreeze)},
        {"AcqPutLine", PutLine},
        {"AcqHardPassThruClose", IP_PLAIN_ENTRY(AcqHardPassThruClose)},
        {"AcqHardPassThruSetWindow", HardPassThruSetWindow},
        {"AcqHardPassThruPaint", HardPassThruPaint},
    };
    const auto found = entries.find(name);
    return found == entries.end() ? nullptr : found->second;
}
