// The texts of the error numbers the host knows.
#include "HHostProgram.h"
#include "HHostServices.h"

// Maps each error number the host knows to one fixed sentence for people reading script output:
// the H_ERR_FG numbers that frame-grabber interfaces return and the H_ERR_HOST numbers the host
// program raises itself. H_OK gives "No error". Any number not listed, including one an interface
// makes up, falls to "Unknown error" rather than null, so a caller may print the result without
// checking it. The texts are string literals, so the pointer stays valid for the whole run and
// must not be freed or changed.
const char* HErrorText(HError error) {
    switch (error) {
        case H_OK:
            return "No error";
        case H_ERR_FG_BITS:
            return "Frame grabber: the number of bits per channel is not possible";
        case H_ERR_FG_GRAB:
            return "Frame grabber: grabbing the image failed";
        case H_ERR_FG_RESOLUTION:
            return "Frame grabber: the resolution or binning is not possible";
        case H_ERR_FG_SIZE:
            return "Frame grabber: the image size or start is not possible";
        case H_ERR_FGNI:
            return "Frame grabber: the device could not be opened";
        case H_ERR_FG_COLOR_SPACE:
            return "Frame grabber: the colour space is not possible";
        case H_ERR_FG_PARAM:
            return "Frame grabber: unknown parameter or value not possible";
        case H_ERR_FG_VOLATILE:
            return "Frame grabber: the value of \"volatile\" is not possible";
        case H_ERR_FG_CONFIG:
            return "Frame grabber: the interface's configuration file cannot be read";
        case H_ERR_HOST_OPERATOR:
            return "Host: no such operator";
        case H_ERR_HOST_ARGUMENTS:
            return "Host: wrong number or kind of arguments";
        case H_ERR_HOST_LIBRARY:
            return "Host: the frame-grabber interface cannot be loaded";
        case H_ERR_HOST_REFUSED:
            return "Host: the interface refused to open the frame grabber (device unknown or "
                   "already open)";
        case H_ERR_HOST_HANDLE:
            return "Host: no such frame grabber is open";
        case H_ERR_HOST_FILE:
            return "Host: the image file cannot be written";
        case H_ERR_HOST_SLOT:
            return "Host: the interface named an instance slot that is in use";
        case H_ERR_HOST_MEMORY:
            return "Host: out of memory";
        default:
            return "Unknown error";
    }
}
