#pragma once
// The interface's progress texts. There is no debugger channel on Linux, so
// they go to standard error, one write each, as the host's own messages do.

void HFGDebugOutput(const char* text);
