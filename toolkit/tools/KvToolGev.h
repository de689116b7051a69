#pragma once
// kvtool's "gev" command: a GigE Vision device through its GenICam features.
//   gev features      every feature below Root with its value
//   gev get F         one feature's value
//   gev set F V       write a feature (as its text form)
//   gev save FILE     the device's configuration with its feature values
//   gev load FILE     restore such a configuration

#include "KvToolArgs.h"

int RunKvToolGev(const KvToolArgs& args);
