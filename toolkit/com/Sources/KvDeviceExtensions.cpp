// The extensions of KvDevice: which exist, their parameters, and the two whose
// values do not all sit in 8-byte slots (the GPIO program, the device
// information).
#include <algorithm>
#include <cstring>
#include <vector>

#include "GvcpClient.h"
#include "KvByteOrder.h"
#include "KvDeviceRedeze.h"
#include "KvDeviceRegisters.h"
#include "KvGvcp.h"

namespace T = KvParameterType;

namespace {

// Declares the device extensions and their parameters. KvDevice::BuildExtensions reads the
// device's signal table and fills the extension map with pulse generators, a counter, a delayer,
// the GPIO look-up table, the GPIO function selection (only on a new enough minor version) and the
// PLC control bits, all keyed by extension id. KvGpioLutExtension lets the base class handle its
// selector slots and then moves the program text through its own memory window.
// KvDeviceInfoExtension only reads the two URL strings. GetExtension and GetExtensionCountByType
// serve the map, and for a device not flagged as ours they expose only id 8192.
constexpr uint32_t PROGRAM_ID = 8;
constexpr uint32_t FIRST_URL_ID = 8, SECOND_URL_ID = 9;

// The GPIO look-up table: the selectors in slots, the program text in its window.
class KvGpioLutExtension : public KvDeviceExtension {
public:
    // Each selector i becomes an ENUM parameter with id i whose values are the signal indices,
    // each named by its entry in the signal table.
    KvGpioLutExtension(KvDevice& device, const std::vector<KvString>& signals)
        : KvDeviceExtension(device, 4096, 4096, KvIoReg::LUT_BASE, KvIoReg::LUT_SELECTORS) {
        SetRepositoryName("GPIO Look-up Table");
        for (uint32_t i = 0; i < KvIoReg::LUT_SELECTORS; ++i) {
            AddParameter("I" + std::to_string(i), T::ENUM, i,
                         "Signal routed to input I" + std::to_string(i));
            // With 3 signals the range is 0 to 2; BuildExtensions rejects an empty table, so the
            // upper bound never drops below 0.
            SetParameterRange(i, 0, static_cast<int64_t>(signals.size()) - 1);
            for (size_t s = 0; s < signals.size(); ++s) {
                AddEnumParameterValue(i, signals[s], static_cast<int64_t>(s));
            }
        }
        AddParameter("Program", T::TEXT, PROGRAM_ID, "Program text: lines \"Qn = expression\"");
    }

    KvResult Apply() override {
        KvString text;
        GetParameter(PROGRAM_ID, text);
        // Refusing a text that fills the whole window keeps at least one byte free for the
        // terminating zero that Refresh cuts at.
        if (text.str().size() >= KvIoReg::LUT_PROGRAM_SIZE) {
            KV_ERROR("The GPIO program is longer than 1023 characters", KvCode::INVALID_ARGUMENT);
            return Fail(*this);
        }
        // Rounds up to whole 4-byte words and always leaves at least one zero byte after the text:
        // 3 characters give 4 bytes, 5 give 8, 8 give 12.
        std::vector<uint8_t> bytes((text.str().size() + 4) / 4 * 4, 0);
        std::memcpy(bytes.data(), text.str().data(), text.str().size());
        // The selector slots are written first; if that fails, the program window is left
        // untouched.
        if (const KvResult r = KvDeviceExtension::Apply(); r != KvCode::OK) {
            return r;
        }
        if (Client().WriteMemory(KvIoReg::LUT_PROGRAM, bytes) != KvCode::OK) {
            return Fail(Client());
        }
        return KvCode::OK;
    }

    // The base Refresh reads the selector slots, and the program window is read after it in full.
    KvResult Refresh() override {
        if (const KvResult r = KvDeviceExtension::Refresh(); r != KvCode::OK) {
            return r;
        }
        std::vector<uint8_t> bytes(KvIoReg::LUT_PROGRAM_SIZE);
        if (Client().ReadMemory(KvIoReg::LUT_PROGRAM, bytes) != KvCode::OK) {
            return Fail(Client());
        }
        // The text ends at the first zero byte, or at the end of the window when there is none.
        const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
        Store(PROGRAM_ID, KvString(std::string(bytes.begin(), end)));
        // Clears the changed marks after the Store, so the text just read is not taken for an
        // edit.
        ClearAllChanged();
        return KvCode::OK;
    }
};

// The GigE Vision device information: the two URLs of the bootstrap registers.
class KvDeviceInfoExtension : public KvDeviceExtension {
public:
    // Extension 8192 has no base address and no slots: its values come only from the register
    // reads in Refresh.
    explicit KvDeviceInfoExtension(KvDevice& device) : KvDeviceExtension(device, 8192, 8192, 0, 0) {
        SetRepositoryName("GigE Vision Device Information");
        AddParameter("First URL", T::TEXT, FIRST_URL_ID, "First location of the GenICam XML file");
        AddParameter("Second URL", T::TEXT, SECOND_URL_ID,
                     "Second location of the GenICam XML file");
        SetAttributes(FIRST_URL_ID, KV_ATTRIBUTE_READ_ONLY);
        SetAttributes(SECOND_URL_ID, KV_ATTRIBUTE_READ_ONLY);
    }

    KvResult Apply() override { return KvCode::OK; }  // nothing to write

    // Reads each URL block of URL_SIZE bytes and cuts it at its first zero; a failed first read
    // returns before the second is tried.
    KvResult Refresh() override {
        for (const auto& [id, address] : {std::pair{FIRST_URL_ID, Gvcp::Reg::FIRST_URL},
                                          {SECOND_URL_ID, Gvcp::Reg::SECOND_URL}}) {
            std::vector<uint8_t> url(Gvcp::Reg::URL_SIZE);
            if (Client().ReadMemory(address, url) != KvCode::OK) {
                return Fail(Client());
            }
            Store(id, KvString(
                          std::string(url.begin(), std::find(url.begin(), url.end(), uint8_t{0}))));
        }
        return KvCode::OK;
    }
};

// BOOL parameters get no range, so the min and max passed for them are ignored.
void AddSlot(KvDeviceExtension& e, uint32_t id, const char* name, uint32_t type, int64_t min,
             int64_t max, bool readOnly = false) {
    e.AddParameter(name, type, id);
    if (type != T::BOOL) {
        e.SetParameterRange(id, min, max);
    }
    if (readOnly) {
        e.SetAttributes(id, KV_ATTRIBUTE_READ_ONLY);
    }
}

}  // namespace

// Dereferences the device's client without a check, so it needs a device that has one.
GvcpClient& KvDeviceExtension::Client() {
    return *m_Device.m_pClient;
}

// Builds the ZE Redeze's extensions from the signal table the device reports.
KvResult KvDevice::BuildExtensions() {
    using namespace KvIoReg;
    // The table holds a big-endian 32-bit count followed by names of SIGNAL_NAME_SIZE bytes each.
    std::vector<uint8_t> table(0x800);
    if (m_pClient->ReadMemory(SIGNALS, table) != KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    const uint32_t count = KvBigEndian::Get32(table.data());
    if (count == 0 || count > SIGNALS_MAX) {
        return KV_ERROR(
            "The device reported a signal table of " + std::to_string(count) + " entries",
            KvCode::PROTOCOL);
    }
    std::vector<KvString> signals;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(&table[4 + i * SIGNAL_NAME_SIZE]);
        // strnlen stops a name that fills its whole field with no zero at SIGNAL_NAME_SIZE
        // characters.
        signals.emplace_back(std::string(name, strnlen(name, SIGNAL_NAME_SIZE)));
    }
    auto& all = m_pRedeze->m_Extensions;
    for (uint32_t n = 0; n < PULSE_GENERATOR_COUNT; ++n) {
        // Generator n takes extension id n but type 0 for every generator, while the other
        // extensions repeat their id as their type.
        auto e = std::make_unique<KvDeviceExtension>(*this, n, 0, PulseGeneratorBase(n),
                                                     PULSE_GENERATOR_PARAMS);
        e->SetRepositoryName(KvString("Pulse Generator " + std::to_string(n)));
        AddSlot(*e, 0, "Width", T::UINT32, 0, PULSE_MAX);
        AddSlot(*e, 1, "Delay", T::UINT32, 0, PULSE_MAX);
        AddSlot(*e, 2, "Granularity", T::UINT32, 0, GRANULARITY_MAX);
        AddSlot(*e, 3, "Periodic", T::BOOL, 0, 1);
        AddSlot(*e, 4, "Level Triggered", T::UINT8, 0, 255);
        all[n] = std::move(e);
    }
    auto counter = std::make_unique<KvDeviceExtension>(*this, 32, 32, COUNTER_BASE, COUNTER_PARAMS);
    counter->SetRepositoryName("Counter 0");
    for (uint32_t i = 0; i < 4; ++i) {
        AddSlot(*counter, i, ("Setting " + std::to_string(i)).c_str(), T::UINT8, 0, 255);
    }
    AddSlot(*counter, 4, "Count", T::UINT32, 0, UINT32_MAX);
    AddSlot(*counter, 5, "Current Count", T::UINT32, 0, UINT32_MAX, true);
    all[32] = std::move(counter);
    auto delayer = std::make_unique<KvDeviceExtension>(*this, 48, 48, DELAYER_BASE, DELAYER_PARAMS);
    delayer->SetRepositoryName("Delayer 0");
    // The smallest allowed delay is 1, so the next line starts the parameter at that bound.
    AddSlot(*delayer, 0, "Delay", T::INT64, 1, UINT32_MAX);
    delayer->SetParameter(0, int64_t{1});
    AddSlot(*delayer, 1, "Setting 1", T::UINT8, 0, 255);
    AddSlot(*delayer, 2, "Setting 2", T::UINT8, 0, 255);
    all[48] = std::move(delayer);
    all[4096] = std::make_unique<KvGpioLutExtension>(*this, signals);
    // The function selection block exists only from minor version MINOR_GPIO_FUNCTIONS on.
    if (m_pRedeze->m_nMinor >= KvDeviceReg::MINOR_GPIO_FUNCTIONS) {
        auto functions = std::make_unique<KvDeviceExtension>(*this, 4098, 4098, GPIO_FUNCTION_BASE,
                                                             GPIO_FUNCTION_PARAMS);
        functions->SetRepositoryName("GPIO Function Selection");
        for (uint32_t i = 0; i < GPIO_FUNCTION_PARAMS; ++i) {
            // Ids 0 to 3 are output functions limited to 0 or 1. The id GPIO_FUNCTION_UNUSED gets
            // no parameter, so the ids have a gap.
            if (i < 4) {
                AddSlot(*functions, i, ("Output " + std::to_string(i) + " Function").c_str(),
                        T::UINT8, 0, 1);
            } else if (i != GPIO_FUNCTION_UNUSED) {
                AddSlot(*functions, i, ("Selection " + std::to_string(i)).c_str(), T::UINT8, 0,
                        255);
            }
        }
        all[4098] = std::move(functions);
    }
    auto bits = std::make_unique<KvDeviceExtension>(*this, 4101, 4101, CONTROL_BITS_BASE,
                                                    CONTROL_BITS_PARAMS);
    bits->SetRepositoryName("PLC Control Bits");
    AddSlot(*bits, 0, "Set Mask", T::UINT16, 0, 15);
    AddSlot(*bits, 1, "Clear Mask", T::UINT16, 0, 15);
    AddSlot(*bits, 2, "Broadcast", T::BOOL, 0, 1);
    // Id 3 is skipped. The two state words at ids 4 and 5 are read-only.
    AddSlot(*bits, 4, "Control Bits", T::UINT16, 0, 15, true);
    AddSlot(*bits, 5, "Inputs", T::UINT16, 0, 15, true);
    all[4101] = std::move(bits);
    return KvCode::OK;
}

// Returns null when the device is not connected. A device not flagged as ours exposes only the
// device information extension, 8192.
KvDeviceExtension* KvDevice::GetExtension(uint32_t id) {
    if (CheckConnected() != KvCode::OK) {
        return nullptr;
    }
    const bool ours = m_pRedeze && m_pRedeze->m_bOurs;
    if (m_pRedeze && (ours || id == 8192)) {
        const auto found = m_pRedeze->m_Extensions.find(id);
        if (found != m_pRedeze->m_Extensions.end()) {
            return found->second.get();
        }
    }
    KV_ERROR("The device has no extension " + std::to_string(id), KvCode::NOT_SUPPORTED);
    return nullptr;
}

// Uses the same visibility rule as GetExtension and returns 0 when the device is not connected or
// has no Redeze state.
uint32_t KvDevice::GetExtensionCountByType(uint32_t type) {
    if (CheckConnected() != KvCode::OK || !m_pRedeze) {
        return 0;
    }
    uint32_t count = 0;
    for (const auto& [id, extension] : m_pRedeze->m_Extensions) {
        if (extension->GetType() == type && (m_pRedeze->m_bOurs || id == 8192)) {
            ++count;
        }
    }
    return count;
}

// OpenRedeze calls this when the map has no entry 8192 yet.
std::unique_ptr<KvDeviceExtension> KvDevice::MakeDeviceInfoExtension() {
    return std::make_unique<KvDeviceInfoExtension>(*this);
}
