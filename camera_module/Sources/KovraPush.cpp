// The push: changed parameters become console commands, in the camera's
// order, with the refused step put back.

#include "KovraLog.h"
#include "VarkelKovra.h"

using R = KovraRow;

namespace {

// The commands that make the camera work for half a second before it answers.
constexpr unsigned long SLOW_COMMAND_MS = 500;

}  // namespace

// One run of the push over a camera; a friend so that it works on the
// shadows directly.
class KovraPushRun {
public:
    // Keeps references only, so the camera, the sender and the GPIO programmer must outlive the
    // run.
    KovraPushRun(VarkelKovra& camera, const KovraCommandSender& send,
                 const KovraGpioProgrammer& programGpio)
        : m_Camera(camera), m_Send(send), m_ProgramGpio(programGpio) {}

    // Sends each group of parameters in a fixed order and stops at the first failure, which it
    // returns.
    KvResult Run();

private:
    // One parameter as the step sees it.
    struct Item {
        R m_eRow;
        int64_t m_nValue = 0;
        // Recorded before the read overwrites the shadow, so PutBack can restore what the camera
        // holds.
        int64_t m_nBefore = 0;  // the shadow before this step
        bool m_bChanged = false;
    };
    struct RealItem {
        R m_eRow;
        double m_dValue = 0;
        double m_dBefore = 0;
        bool m_bChanged = false;
    };

    KovraDescriptor& D(R row) { return m_Camera.m_Descriptors[Index(row)]; }

    // Reads the value; a value the repository cannot give is forced to the
    // default. Either way a new value becomes the shadow. Tells whether the
    // value was forced or differs from the shadow it replaced.
    template <class T>
    bool ReadShadowed(R row, T& shadow, T fallback, T& value) {
        // Example: with shadow 50, a read of 50 is unchanged and a read of 80 is changed (shadow
        // becomes 80). A failed read gives the default and always counts as changed.
        value = T{};
        const bool forced =
            m_Camera.KvCameraLink::GetParameter(KvString(KovraName(row)), value) != KvCode::OK;
        if (forced) {
            value = fallback;
        }
        const bool changed = forced || value != shadow;
        shadow = value;
        return changed;
    }
    Item Read(R row) {
        Item item{row};
        KovraDescriptor& d = D(row);
        // Must be taken before ReadShadowed, which replaces the shadow.
        item.m_nBefore = d.m_nShadow;
        item.m_bChanged = ReadShadowed(row, d.m_nShadow, d.m_nDefault, item.m_nValue);
        return item;
    }
    RealItem ReadReal(R row) {
        RealItem item{row};
        KovraDescriptor& d = D(row);
        item.m_dBefore = d.m_dShadow;
        item.m_bChanged = ReadShadowed(row, d.m_dShadow, d.m_dDefault, item.m_dValue);
        return item;
    }

    // Puts a parameter and its shadow back to what the camera holds. The
    // write is the module's own: no hook reacts to it.
    void PutBack(const Item& item) {
        D(item.m_eRow).m_nShadow = item.m_nBefore;
        m_Camera.SetOwnParameter(item.m_eRow, item.m_nBefore);
    }
    void PutBack(const RealItem& item) {
        D(item.m_eRow).m_dShadow = item.m_dBefore;
        // The flag is raised only for the duration of the base SetParameter call.
        m_Camera.m_bInParameterSet = true;
        m_Camera.KvCameraLink::SetParameter(KvString(KovraName(item.m_eRow)), item.m_dBefore);
        m_Camera.m_bInParameterSet = false;
    }
    // A value the camera took on its own (a frame time that follows the rate).
    // One the parameter cannot hold leaves parameter and shadow alone, so
    // that it is not sent back as a change.
    void StoreOwn(R row, int64_t value) {
        // Only when SetOwnParameter returns OK does the shadow follow the value.
        if (m_Camera.SetOwnParameter(row, value) == KvCode::OK) {
            D(row).m_nShadow = value;
        }
    }

    KvResult Send(const KvString& command, unsigned long delayMs = 0) {
        return m_Send(command.c_str_ascii(), delayMs);
    }
    static KvString Format(const char* format, int64_t a) { return KvString::Format(format, a); }

    // A single parameter whose command depends only on its value.
    template <typename Command>
    KvResult Single(R row, Command command, unsigned long delayMs = 0) {
        // An unchanged value sends nothing and returns OK.
        const Item item = Read(row);
        if (!item.m_bChanged) {
            return KvCode::OK;
        }
        const KvResult result = Send(command(item.m_nValue), delayMs);
        if (result != KvCode::OK) {
            PutBack(item);
        }
        return result;
    }
    KvResult OnOff(R row, const char* mnemonic) {
        // Any nonzero value sends "on".
        return Single(row, [mnemonic](int64_t v) {
            return KvString::Format("%s %s\r", mnemonic, v ? "on" : "off");
        });
    }
    // Two parameters, one command.
    template <typename Command>
    KvResult Pair(R first, R second, Command command, bool* changed = nullptr) {
        // Both rows are read even when the first is unchanged, so both shadows take the new
        // values. The command always carries both values.
        const Item a = Read(first);
        const Item b = Read(second);
        if (changed) {
            *changed = *changed || a.m_bChanged || b.m_bChanged;
        }
        if (!a.m_bChanged && !b.m_bChanged) {
            return KvCode::OK;
        }
        const KvResult result = Send(command(a.m_nValue, b.m_nValue));
        if (result != KvCode::OK) {
            PutBack(a);
            PutBack(b);
        }
        return result;
    }
    // An enable and its value: "off" alone, or the value when enabled.
    KvResult EnablePair(R enableRow, R valueRow, const char* mnemonic, bool* sentValue = nullptr) {
        // Example: enable going 1→0 sends "mnemonic off" and does not read the value row. Enable
        // going 0→1 sends the value even if it is unchanged. With enable staying 1, only a changed
        // value is sent.
        const Item enable = Read(enableRow);
        if (enable.m_bChanged && enable.m_nValue == 0) {
            const KvResult result = Send(KvString::Format("%s off\r", mnemonic));
            if (result != KvCode::OK) {
                PutBack(enable);
                return result;
            }
        }
        // While disabled, the value row is not read, so its shadow stays as it was. A value
        // changed meanwhile still differs from the shadow once the enable goes on.
        if (enable.m_nValue == 0) {
            return KvCode::OK;
        }
        const Item value = Read(valueRow);
        if (!value.m_bChanged && !enable.m_bChanged) {
            return KvCode::OK;
        }
        const KvResult result =
            Send(KvString::Format("%s %I64i\r", mnemonic, static_cast<int64_t>(value.m_nValue)));
        if (result != KvCode::OK) {
            PutBack(value);
            // The enable is restored only when it changed in this step, since an unchanged enable
            // already matches the camera.
            if (enable.m_bChanged) {
                PutBack(enable);
            }
            return result;
        }
        if (sentValue) {
            *sentValue = true;
        }
        return KvCode::OK;
    }
    KvResult Gain(R row, int tap) {
        const RealItem gain = ReadReal(row);
        if (!gain.m_bChanged) {
            return KvCode::OK;
        }
        // The tap number selects the channel: 1 or 2.
        const KvResult result = Send(KvString::Format("sag %d %f\r", tap, gain.m_dValue));
        if (result != KvCode::OK) {
            PutBack(gain);
        }
        return result;
    }

    KvResult TableAndFlatField();
    KvResult Trigger();
    KvResult FrameRateAndTime();
    KvResult TemperatureThresholds();
    KvResult EdgeAndGpio();

    VarkelKovra& m_Camera;
    const KovraCommandSender& m_Send;
    const KovraGpioProgrammer& m_ProgramGpio;
};

KvResult KovraPushRun::Run() {
    // Set when any window mode or window bound changed; it decides whether Bayer data is updated
    // after the image-reversal step.
    bool geometry = false;
    KvResult r = KvCode::OK;
    {
        const Item mode = Read(R::HORIZONTAL_WINDOW_MODE);
        geometry = geometry || mode.m_bChanged;
        if (mode.m_bChanged) {
            static constexpr const char* MODES[] = {"shm n\r", "shm w\r", "shm b\r", "shm c\r"};
            // Values outside 0..3 send nothing, fail with INVALID_ARGUMENT, and put the mode back.
            r = mode.m_nValue >= 0 && mode.m_nValue < 4 ? Send(MODES[mode.m_nValue])
                                                        : KvCode::INVALID_ARGUMENT;
            if (r != KvCode::OK) {
                PutBack(mode);
                return r;
            }
        }
    }
    if ((r = Pair(
             R::HORIZONTAL_LEFT, R::HORIZONTAL_RIGHT,
             [](int64_t l, int64_t h) { return KvString::Format("shw %I64i %I64i\r", l, h); },
             &geometry)) != KvCode::OK) {
        return r;
    }
    {
        const Item mode = Read(R::VERTICAL_WINDOW_MODE);
        geometry = geometry || mode.m_bChanged;
        if (mode.m_bChanged) {
            static constexpr const char* MODES[] = {"svm n\r", "svm w\r", "svm b\r"};
            r = mode.m_nValue >= 0 && mode.m_nValue < 3 ? Send(MODES[mode.m_nValue])
                                                        : KvCode::INVALID_ARGUMENT;
            if (r != KvCode::OK) {
                PutBack(mode);
                return r;
            }
        }
    }
    // The || chain evaluates left to right and stops at the first failure, leaving that result in
    // r.
    if ((r = Pair(
             R::VERTICAL_TOP, R::VERTICAL_BOTTOM,
             [](int64_t t, int64_t b) { return KvString::Format("svw %I64i %I64i\r", t, b); },
             &geometry)) != KvCode::OK ||
        (r = EnablePair(R::SHUTTER_ENABLE, R::SHUTTER_TIME, "sst")) != KvCode::OK ||
        (r = EnablePair(R::LONG_INTEGRATION_ENABLE, R::LONG_INTEGRATION_TIME, "sli")) !=
            KvCode::OK ||
        (r = EnablePair(R::STROBE_ENABLE, R::STROBE_POSITION, "ssp")) != KvCode::OK ||
        (r = Single(R::TRIGGER_DURATION, [](int64_t v) { return Format("std %I64i\r", v); })) !=
            KvCode::OK ||
        (r = Single(R::PRE_EXPOSURE_STANDARD,
                    [](int64_t v) { return Format("spe %I64i\r", v); })) != KvCode::OK ||
        (r = Single(R::PRE_EXPOSURE_DOUBLE, [](int64_t v) { return Format("sde %I64i\r", v); })) !=
            KvCode::OK ||
        (r = TableAndFlatField()) != KvCode::OK ||
        (r = Single(R::CHANNEL1_OFFSET, [](int64_t v) { return Format("sao 1 %I64i\r", v); })) !=
            KvCode::OK ||
        (r = Gain(R::CHANNEL1_GAIN, 1)) != KvCode::OK ||
        (r = Single(R::CHANNEL2_OFFSET, [](int64_t v) { return Format("sao 2 %I64i\r", v); })) !=
            KvCode::OK ||
        (r = Gain(R::CHANNEL2_GAIN, 2)) != KvCode::OK ||
        (r = OnOff(R::NOISE_CORRECTION, "snc")) != KvCode::OK ||
        (r = OnOff(R::DEFECT_CORRECTION, "sdc")) != KvCode::OK ||
        (r = Single(R::TEST_MODE, [](int64_t v) {
             // Test mode 0 sends "stm off"; any other value is sent as a number.
             return v == 0 ? KvString("stm off\r") : Format("stm %I64i\r", v);
         })) != KvCode::OK) {
        return r;
    }
    {
        const Item reversal = Read(R::IMAGE_REVERSAL);
        if (reversal.m_bChanged) {
            r = Send(reversal.m_nValue ? "sir on\r" : "sir off\r");
            if (r != KvCode::OK) {
                PutBack(reversal);
                return r;
            }
        }
        // Bayer data is refreshed after a reversal change or any window change, even if the
        // reversal command was not needed.
        if (reversal.m_bChanged || geometry) {
            m_Camera.UpdateBayerData();
        }
    }
    if ((r = Trigger()) != KvCode::OK || (r = OnOff(R::PULSE_WIDTH_CONTROL, "sci")) != KvCode::OK ||
        (r = OnOff(R::NEGATIVE_IMAGE, "sni")) != KvCode::OK ||
        (r = EnablePair(R::AUTO_IRIS_ENABLE, R::AUTO_IRIS_LEVEL, "sai")) != KvCode::OK ||
        (r = FrameRateAndTime()) != KvCode::OK ||
        (r = Single(R::BOOT_MODE,
                    [](int64_t v) {
                        // Boot mode 1 gives "sbf u1" and 2 gives "sbf u2"; every other value gives
                        // "sbf f".
                        return KvString(v == 1 ? "sbf u1\r" : v == 2 ? "sbf u2\r" : "sbf f\r");
                    })) != KvCode::OK ||
        (r = OnOff(R::TEMPERATURE_ALARM_ENABLE, "sta")) != KvCode::OK ||
        (r = TemperatureThresholds()) != KvCode::OK || (r = EdgeAndGpio()) != KvCode::OK) {
        return r;
    }
    return KvCode::OK;
}

KvResult KovraPushRun::TableAndFlatField() {
    const Item lut = Read(R::USER_LUT);
    // A model without flat-field correction has nothing to switch: its
    // parameter cannot even be read, and a command would only be refused and
    // stop every later step of the push.
    Item flat{R::FLAT_FIELD_CORRECTION};
    // Without flat field the item keeps value 0 and no change, so it drives no command.
    if (m_Camera.m_bHasFlatField) {
        flat = Read(R::FLAT_FIELD_CORRECTION);
    }
    const auto lutCommand = [&] {
        return lut.m_nValue == 0 ? KvString("slt off\r") : Format("slt %I64i\r", lut.m_nValue);
    };
    // Cameras where the table and flat field can be set independently: each changed one is sent on
    // its own.
    if (!m_Camera.m_bLutExcludesFlatField) {
        if (lut.m_bChanged) {
            const KvResult result = Send(lutCommand(), SLOW_COMMAND_MS);
            // Any table command stops the correction on these cameras:
            // switch it on again when it is meant to stay on.
            if (flat.m_nValue != 0 && !flat.m_bChanged) {
                // The result of this resend is not checked; only the table command's result
                // decides success.
                Send("sfc on\r", SLOW_COMMAND_MS);
            }
            if (result != KvCode::OK) {
                PutBack(lut);
                return result;
            }
        }
        if (flat.m_bChanged) {
            const KvResult result =
                flat.m_nValue ? Send("sfc on\r", SLOW_COMMAND_MS) : Send("sfc off\r");
            if (result != KvCode::OK) {
                PutBack(flat);
                return result;
            }
        }
        return KvCode::OK;
    }
    if (!lut.m_bChanged && !flat.m_bChanged) {
        return KvCode::OK;
    }
    KvResult result = KvCode::OK;
    // Example: table 2 with flat 0 sends "slt 2", and table 0 with flat 1 sends "sfc on".
    // Otherwise, a changed table sends "slt off" and a change to flat alone sends "sfc off".
    if (lut.m_nValue != 0 && flat.m_nValue == 0) {
        result = Send(lutCommand(), SLOW_COMMAND_MS);
    } else if (lut.m_nValue == 0 && flat.m_nValue != 0) {
        result = Send("sfc on\r", SLOW_COMMAND_MS);
    } else if (lut.m_bChanged) {
        result = Send("slt off\r", SLOW_COMMAND_MS);
    } else {
        result = Send("sfc off\r");
    }
    if (result != KvCode::OK) {
        if (lut.m_bChanged) {
            PutBack(lut);
        }
        if (flat.m_bChanged) {
            PutBack(flat);
        }
    }
    return result;
}

KvResult KovraPushRun::Trigger() {
    const Item type = Read(R::TRIGGER_TYPE);
    const Item mode = Read(R::TRIGGER_MODE);
    if (!type.m_bChanged && !mode.m_bChanged) {
        return KvCode::OK;
    }
    // Trigger modes 0 to 3 pick 's', 'f', 'd' or 'm'.
    static constexpr const char* MODES = "sfdm";
    KvResult result = KvCode::OK;
    // Type 0 sends "str off" whatever the mode is. For example, type 1 with mode 2 sends "str et
    // d", and type 2 with mode 0 sends "str cc s".
    if (type.m_nValue == 0) {
        result = Send("str off\r");
    } else if (mode.m_nValue < 0 || mode.m_nValue > 3 ||
               (type.m_nValue == 2 && mode.m_nValue == 3)) {
        // The camera-control trigger has no pulse-width mode.
        result = KvCode::INVALID_ARGUMENT;
    } else {
        result = Send(KvString::Format("str %s %c\r", type.m_nValue == 1 ? "et" : "cc",
                                       MODES[mode.m_nValue]));
    }
    // Both are put back, since a single command covers the pair.
    if (result != KvCode::OK) {
        PutBack(type);
        PutBack(mode);
    }
    return result;
}

KvResult KovraPushRun::FrameRateAndTime() {
    bool rateSent = false;
    KvResult result = EnablePair(R::FRAME_RATE_ENABLE, R::FRAME_RATE, "sfr", &rateSent);
    if (result != KvCode::OK) {
        return result;
    }
    if (rateSent) {
        const int64_t rate = D(R::FRAME_RATE).m_nShadow;
        if (rate > 0) {
            // Divides before multiplying: rate 30 gives 100000/30 = 3333, then 33330. Rate 3000
            // gives 330, below the family table's minimum of 333.
            StoreOwn(R::FRAME_TIME, 100000 / rate * 10);
        }
    }
    // The frame time is considered only while rate control is on, as the enable's shadow now shows
    // after EnablePair.
    if (D(R::FRAME_RATE_ENABLE).m_nShadow == 0) {
        return KvCode::OK;
    }
    const Item frameTime = Read(R::FRAME_TIME);
    // On models without frame-time support the value is still read, so its shadow follows, but no
    // command is sent.
    if (frameTime.m_bChanged && m_Camera.m_bHasFrameTime) {
        result = Send(Format("sft %I64i\r", frameTime.m_nValue));
        if (result != KvCode::OK) {
            PutBack(frameTime);
        }
    }
    return result;
}

KvResult KovraPushRun::TemperatureThresholds() {
    const Item set = Read(R::TEMPERATURE_ALARM_SET);
    const Item clear = Read(R::TEMPERATURE_ALARM_CLEAR);
    if (!set.m_bChanged && !clear.m_bChanged) {
        return KvCode::OK;
    }
    // The camera takes new thresholds only while its alarm is off; the alarm
    // goes on again afterwards, also when the thresholds were refused.
    const bool alarmOn = D(R::TEMPERATURE_ALARM_ENABLE).m_nShadow != 0;
    if (alarmOn) {
        if (const KvResult r = Send("sta off\r"); r != KvCode::OK) {
            PutBack(set);
            PutBack(clear);
            return r;
        }
    }
    const KvResult result =
        Send(KvString::Format("stt %I64i %I64i\r", set.m_nValue, clear.m_nValue));
    if (result != KvCode::OK) {
        PutBack(set);
        PutBack(clear);
    }
    if (alarmOn) {
        if (const KvResult r = Send("sta on\r"); r != KvCode::OK) {
            // The "sta off" above went through, so the camera's alarm is off
            // now: the enable goes back to what the camera holds.
            D(R::TEMPERATURE_ALARM_ENABLE).m_nShadow = 0;
            m_Camera.SetOwnParameter(R::TEMPERATURE_ALARM_ENABLE, 0);
            // When the threshold command itself failed, that error is returned instead of the
            // re-enable error.
            if (result == KvCode::OK) {
                return r;
            }
        }
    }
    return result;
}

KvResult KovraPushRun::EdgeAndGpio() {
    const Item edge = Read(R::EXTERNAL_TRIGGER_EDGE);
    if (edge.m_bChanged) {
        // Edge 1 sends rising ("r"); any other value sends falling ("f").
        const KvResult result = Send(edge.m_nValue == 1 ? "str_e r\r" : "str_e f\r");
        if (result != KvCode::OK) {
            PutBack(edge);
            return result;
        }
    }
    // Read only after the edge succeeds, so a failed edge leaves the program's shadow untouched.
    const Item program = Read(R::GPIO_PROGRAM);
    if (edge.m_bChanged || program.m_bChanged) {
        // Reprograms on an edge change as well, using the shadow that the read above just set to
        // the new program.
        const KvResult result = m_ProgramGpio(D(R::GPIO_PROGRAM).m_nShadow);
        if (result != KvCode::OK) {
            PutBack(program);
            return result;
        }
    }
    return KvCode::OK;
}

KvResult VarkelKovra::PushChanges(const KovraCommandSender& send,
                                  const KovraGpioProgrammer& programGpio) {
    // A multicast slave only logs the refusal and reports OK, with nothing pushed.
    if (IsMulticastSlave()) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! UpdateKovraData: IsMulticastSlave!!!");
        return KvCode::OK;
    }
    return KovraPushRun(*this, send, programGpio).Run();
}
