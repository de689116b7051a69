#pragma once
// kvtool's "gev" command: a GigE Vision device through its GenICam features.
//   gev features      every feature below Root with its value; one the camera
//                     fails to read shows "(error: ...)" and the status is 1
//   gev get F         one feature's value
//   gev set F V       write a feature (as its text form)
//   gev save FILE     the device's configuration with its feature values
//   gev load FILE     restore such a configuration
//   gev grab --count N --output DIR
//                     N images through the device's grabbing worker, saved
//                     as bitmaps, with the frame rate, bandwidth and packets

#include <string>
#include <vector>

#include "KvToolArgs.h"

class KvGigEVisionDevice;

int RunKvToolGev(const KvToolArgs& args);
// The grab action on a connected device; args are its options.
int KvToolGevGrab(KvGigEVisionDevice& device,
                  const std::vector<std::string>& args);  // KvToolGevGrab.cpp
