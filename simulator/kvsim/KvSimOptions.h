#pragma once
// Command line of kvsim.

#include <string>
#include <vector>

#include "SimRedezeDevice.h"

struct KvSimOptions {
    KvSimOptions() = default;
    KvSimOptions(const KvSimOptions&) = delete;
    KvSimOptions& operator=(const KvSimOptions&) = delete;

    std::string m_sAddress;
    uint16_t m_nPort = Gvcp::PORT;
    // The ZE Redeze with a Kovra camera on its console, kvsim's default device.
    SimRedezeOptions m_Redeze;
    SimGigEOptions& m_Device = m_Redeze.m_Device;
    bool m_bGigE = false;             // the plain GigE Vision camera personality
    double m_dDropPercent = 0;        // share of stream packets dropped on purpose
    double m_dResendDropPercent = 0;  // and of resent packets
    uint32_t m_nLinkMbps = 1000;      // line rate of the stream
    uint64_t m_nFirstBlock = 1;       // number of the first frame
    uint32_t m_nChannels = 0;         // of a decoder module; 0: its own count
    bool m_bHelp = false;
};

// Fills options from argv; false with a message for the user otherwise.
bool ParseKvSimOptions(const std::vector<std::string>& args, KvSimOptions& options,
                       std::string& error);
const char* KvSimUsage();
