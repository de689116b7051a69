// kvsim: serves a simulated ZE Redeze with a Kovra camera (or a decoder
// capture module) on one address until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <memory>

#include "KvSimOptions.h"
#include "SimDecoderFrames.h"
#include "SimGvspSender.h"
#include "SimKovraFrames.h"
#include "SimTestPattern.h"
#include "SimUdpFrontEnd.h"

int main(int argc, char** argv) {
    KvSimOptions options;
    std::string error;
    if (!ParseKvSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "kvsim: %s\n\n%s", error.c_str(), KvSimUsage());
        return 2;
    }
    if (options.m_bHelp) {
        std::fputs(KvSimUsage(), stdout);
        return 0;
    }

    // Block the stop signals before any thread starts so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The ZE Redeze with its Kovra camera unless the plain GigE Vision camera is asked for.
    std::unique_ptr<SimRedezeDevice> redeze;
    std::unique_ptr<SimGigEDevice> plain;
    if (options.m_bGigE) {
        plain = std::make_unique<SimGigEDevice>(options.m_Device);
    } else {
        redeze = std::make_unique<SimRedezeDevice>(options.m_Redeze);
    }
    SimGigEDevice& device = plain ? *plain : redeze->Device();
    SimUdpFrontEnd frontEnd(device);
    if ((redeze && !redeze->StartInterrupts(options.m_sAddress, error)) ||
        !frontEnd.Start(options.m_sAddress, options.m_nPort, error)) {
        std::fprintf(stderr, "kvsim: %s\n", error.c_str());
        return 1;
    }
    // The plain camera streams its test pattern, the ZE Redeze the frames of
    // the Kovra camera behind it, shaped by the camera's settings, or those of
    // its decoder module's first channel.
    std::unique_ptr<SimImageSource> source;
    if (redeze && redeze->CaptureModule()) {
        source = std::make_unique<SimDecoderImageSource>(*redeze->CaptureModule(), 0);
    } else if (redeze) {
        source = std::make_unique<SimKovraImageSource>([&] { return redeze->VideoView(); });
    } else {
        source = std::make_unique<SimPatternSource>(device);
    }
    SimGvspSenderOptions streamOptions;
    streamOptions.m_dDropPercent = options.m_dDropPercent;
    streamOptions.m_dResendDropPercent = options.m_dResendDropPercent;
    streamOptions.m_nLinkMbps = options.m_nLinkMbps;
    streamOptions.m_nFirstFrame = options.m_nFirstBlock;
    SimGvspSender sender(device, *source, streamOptions);
    if (!sender.Start(options.m_sAddress, error)) {
        std::fprintf(stderr, "kvsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("kvsim: serving on %s:%u\n", options.m_sAddress.c_str(), options.m_nPort);
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    frontEnd.Stop();
    sender.Stop();
    // What the stream did, for a receiver's statistics to be held against.
    const SimGvspSender::Counters sent = sender.GetCounters();
    std::printf(
        "kvsim: stream frames %llu packets %llu dropped %llu resent %llu resends dropped %llu\n",
        static_cast<unsigned long long>(sent.m_nFrames),
        static_cast<unsigned long long>(sent.m_nPackets),
        static_cast<unsigned long long>(sent.m_nDropped),
        static_cast<unsigned long long>(sent.m_nResent),
        static_cast<unsigned long long>(sent.m_nResendsDropped));
    std::printf("kvsim: stopped by signal %d\n", received);
    return 0;
}
