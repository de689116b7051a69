#pragma once
// kvsim as a process on one loopback address, for the tests of kvtool.
#include "SimKvsim.h"

using Kvsim = SimKvsim;
