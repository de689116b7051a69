#pragma once
// The SAA711x camera's own record: the channels' settings objects (index =
// channel identifier), the current channel and the flags.

#include <memory>
#include <vector>

#include "KvChannel.h"
#include "KvVideoDecoderSAA.h"
#include "KvVideoSettingsSAA.h"

struct KvVideoDecoderSAA::Settings {
    std::vector<std::unique_ptr<KvVideoSettingsSAA>> m_Channels;
    KvChannel m_CurrentChannel{0};
    bool m_bImmediateModification = true;
    bool m_bSecondFlag = false;
    bool m_bProgressive = false;
};
