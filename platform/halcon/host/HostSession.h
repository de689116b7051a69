#pragma once
// The operators of a host script, run against frame-grabber interfaces loaded
// by name, the way the host's own operators drive them:
//
//   open_framegrabber NAME HRES VRES WIDTH HEIGHT STARTROW STARTCOLUMN FIELD BITS
//                     COLORSPACE GENERIC EXTERNALTRIGGER CAMERATYPE DEVICE PORT LINEIN
//   grab_image FILE                    grab_image_start MAXDELAY
//   grab_image_async MAXDELAY FILE     close_framegrabber
//   set_framegrabber_param NAME VALUE  get_framegrabber_param NAME
//   info_framegrabber NAME QUERY       use N
//
// Any argument of open_framegrabber after the name may be "default": the
// interface's own default. The frame grabber opened last is the one the
// other operators work on until "use N" picks another (N as open_framegrabber
// printed it). Grabbed images are written to FILE as TIFF (one grey or three
// colour channels). QUERY is port, camera_type, general, defaults,
// parameters, info_boards, revision, or a number.
//
// Each operator prints its result on one line to the output; a failing one
// prints nothing and answers its error.

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "HFrameGrabber.h"
#include "HostScript.h"

class HostSession {
public:
    // interfaceFolder: where the interface libraries are.
    HostSession(std::string interfaceFolder, std::ostream& out);
    // Closes every frame grabber still open.
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Runs one line; H_OK or the error. A detail of a host error (why a
    // library did not load, which argument is wrong) is in Detail().
    HError Run(const std::vector<HostWord>& words);
    const std::string& Detail() const { return m_sDetail; }

private:
    struct Interface;
    struct Handle;
    using Args = std::vector<HostWord>;

    HError LoadInterface(const std::string& name, struct Interface*& found);
    HError OpenFramegrabber(const Args& args);
    HError Grab(const Args& args, bool async);
    HError GrabStart(const Args& args);
    HError SetParam(const Args& args);
    HError GetParam(const Args& args);
    HError Info(const Args& args);
    HError Close();
    HError Use(const Args& args);
    HError Current(Handle*& handle);
    HError Fail(HError error, const std::string& detail);
    void CloseHandle(Handle& handle);

    std::string m_sFolder;
    std::ostream& m_Out;
    std::string m_sDetail;
    std::map<std::string, std::unique_ptr<struct Interface>> m_Interfaces;
    std::vector<std::unique_ptr<Handle>> m_Handles;
    Handle* m_pCurrent = nullptr;
};
