// The headless device finder against a simulated device on loopback: what one
// answer turns into, as a record and as a configuration entry.
#include <gtest/gtest.h>

#include <chrono>

#include "GvcpTestDevice.h"
#include "KvConfig.h"
#include "KvDeviceFinder.h"
#include "KvDialogHook.h"

namespace P = KvConfigParam;

namespace {

// The record fields are checked against these options. The model appears in Detail1 after a vendor
// text, the serial number in Detail2, the MAC in colon form, and the two camera ids in m_nId.
SimGigEOptions Camera() {
    SimGigEOptions options;
    options.m_Identity.m_sUserName = "line-3";
    options.m_Identity.m_sModel = "KvSim Model Q";
    options.m_Identity.m_sSerialNumber = "SN-0042";
    options.m_Identity.m_Mac = {0x02, 0x4B, 0x56, 0x00, 0x01, 0xB7};
    options.m_nCameraIdFirst = 7;
    options.m_nCameraIdSecond = 2;
    return options;
}

// Reads one text parameter of the current entry. A failed read is reported with its id, and the
// empty value is returned.
KvString Text(const KvConfig& config, uint32_t id) {
    KvString value;
    EXPECT_EQ(config.GetParameter(id, value), KvCode::OK) << id;
    return value;
}

}  // namespace

TEST(KvDeviceFinder, UnicastTurnsTheAnswerIntoARecordAndAnEntry) {
    GvcpTestDevice sim("127.0.0.183", Camera());
    KvFindOptions options;
    // The bracketed form configuration entries hold is taken as well; .184 is silent.
    options.m_Addresses = {"[127.0.0.183]", "127.0.0.184"};
    options.m_nAnswerTimeoutMs = 300;

    KvDeviceFinder finder;
    std::vector<KvDeviceRecord> found;
    ASSERT_EQ(finder.Find(options, found), KvCode::OK) << finder.GetInfoString().str();
    // The address .184 gets no answer within 300 ms, so only .183 yields a record.
    ASSERT_EQ(found.size(), 1u) << "the silent address gives no entry";
    const KvDeviceRecord& r = found[0];
    EXPECT_EQ(r.m_sName, "line-3");
    EXPECT_EQ(r.m_sIp, "[127.0.0.183]");
    EXPECT_EQ(r.m_sMac, "02:4B:56:00:01:B7");
    // On loopback the adapter MAC is all zeros.
    EXPECT_EQ(r.m_sAdapterID, "00:00:00:00:00:00") << "the loopback adapter's MAC";
    EXPECT_EQ(r.m_nCommunicationMode, KvCommunicationMode::GIGE_VISION_SOCKETS);
    EXPECT_EQ(r.m_nMultiTargetMode, 0);
    EXPECT_EQ(r.m_nMaster, 1);
    EXPECT_EQ(r.m_sDetail1, "Varkel Inc KvSim Model Q");
    EXPECT_EQ(r.m_sDetail2, "SN-0042");
    EXPECT_EQ(r.m_nId[0], 7);
    EXPECT_EQ(r.m_nId[1], 2);

    KvConfig config;
    // The user's entry stays at index 0, so the found device is appended. That gives a count of 2
    // and a zero-based current index of 1.
    ASSERT_EQ(config.AddDevice(), KvCode::OK);  // an entry of the user's stays first
    ASSERT_EQ(finder.Find(options, config), KvCode::OK) << finder.GetInfoString().str();
    int64_t count = 0, current = -1, mode = 0;
    config.GetParameter(P::DEVICE_COUNT, count);
    config.GetParameter(P::CURRENT_DEVICE, current);
    config.GetParameter(P::COMMUNICATION_MODE, mode);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(current, 1) << "the device found is the current entry";
    // Text reads from the current entry, which is the one just found.
    EXPECT_EQ(Text(config, P::DEVICE_NAME), "line-3");
    EXPECT_EQ(Text(config, P::IP_ADDRESS), "[127.0.0.183]");
    EXPECT_EQ(Text(config, P::MAC_ADDRESS), "02:4B:56:00:01:B7");
    EXPECT_EQ(Text(config, P::ADAPTER_ID), "00:00:00:00:00:00");
    EXPECT_EQ(mode, KvCommunicationMode::GIGE_VISION_SOCKETS);
    EXPECT_EQ(Text(config, P::DEVICE_DETAIL_2), "SN-0042");
}

TEST(KvDeviceFinder, SilenceAndBadRequestsGiveNoEntryAndNoHang) {
    KvDeviceFinder finder;
    KvFindOptions silent;
    silent.m_Addresses = {"127.0.0.185"};
    silent.m_nAnswerTimeoutMs = 100;
    std::vector<KvDeviceRecord> found;
    // Timing the call around a 100 ms answer timeout catches a finder that never returns.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(finder.Find(silent, found), KvCode::OK) << "nobody answering is not an error";
    // A loose bound: it only catches a finder that waits for ever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(found.empty());

    KvConfig config;
    // With no answer, an empty configuration gets no entry, and the count stays 0.
    EXPECT_EQ(finder.Find(silent, config), KvCode::OK);
    int64_t count = -1;
    config.GetParameter(P::DEVICE_COUNT, count);
    EXPECT_EQ(count, 0);

    KvFindOptions broadcastNowhere;
    broadcastNowhere.m_bBroadcast = true;
    // Broadcast with no interface chosen is refused as INVALID_ARGUMENT.
    EXPECT_EQ(finder.Find(broadcastNowhere, found), KvCode::INVALID_ARGUMENT);
    KvFindOptions notAnAddress;
    notAnAddress.m_Addresses = {"[camera-7]"};
    // A bracketed name that is not a numeric address fails with some non-OK code, leaves an info
    // text, and adds no record.
    EXPECT_NE(finder.Find(notAnAddress, found), KvCode::OK);
    EXPECT_FALSE(finder.GetInfoString().IsEmpty());
    EXPECT_TRUE(found.empty());
}

TEST(KvDeviceFinder, SelectDeviceFillsTheEntryOnlyWhenTheDialogChoseOne) {
    KvDeviceFinder finder;
    KvDeviceRecord entry;
    entry.m_sName = "kept";
    // With no dialog handler registered, SelectDevice answers NOT_SUPPORTED and sets
    // KV_NO_INTERFACE_TEXT.
    EXPECT_EQ(finder.SelectDevice(entry, nullptr), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(finder.GetInfoString(), KV_NO_INTERFACE_TEXT);

    KvString title;
    KvResult answer = KvCode::ABORTED;
    // The handler fills the record it is given even when it cancels. So the writes must reach
    // entry only when it returns OK.
    KvDialogHandlerScope dialog(KV_DIALOG_SELECT_DEVICE, [&](const KvDialogRequest& request) {
        title = request.m_sTitle;
        auto& chosen = *static_cast<KvDeviceRecord*>(request.m_pData);
        chosen.m_sName = "line-3";
        chosen.m_nId[0] = 7;
        return answer;
    });
    EXPECT_EQ(finder.SelectDevice(entry, nullptr, "Pick one"), KvCode::ABORTED);
    // The title argument reaches the handler unchanged.
    EXPECT_EQ(title, "Pick one");
    EXPECT_EQ(entry.m_sName, "kept") << "a cancelled choice leaves the entry alone";

    answer = KvCode::OK;
    ASSERT_EQ(finder.SelectDevice(entry, nullptr), KvCode::OK);
    EXPECT_EQ(entry.m_sName, "line-3");
    EXPECT_EQ(entry.m_nId[0], 7);
    // After a successful choice, the finder's error is OK.
    EXPECT_EQ(finder.GetErrorInfo(), KvCode::OK);
}
