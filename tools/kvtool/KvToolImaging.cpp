// libKvToolImaging.so: kvtool's commands that need the imaging libraries,
// loaded by kvtool on first use.
#include "KvToolImaging.h"

#include <string_view>

#include "KvToolCommands.h"
#include "KvToolGev.h"

namespace {

struct ImagingCommand {
    std::string_view m_sName;
    int (*m_pRun)(const KvToolArgs& args);
};

constexpr ImagingCommand COMMANDS[] = {
    {"gev", RunKvToolGev},         {"grab", KvToolGrab},       {"camera", KvToolCamera},
    {"xml-check", KvToolXmlCheck}, {"cameras", KvToolCameras},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int KvToolRunImaging(const KvToolArgs& args) {
    for (const ImagingCommand& c : COMMANDS) {
        if (c.m_sName == args.m_sCommand) {
            return c.m_pRun(args);
        }
    }
    KvToolFail("unknown command " + args.m_sCommand);
    return 2;
}
