/*
 * Builds two name-to-entry tables once each, on first use, and looks names up in them. Each entry
 * holds one value of one host type, with the other fields zero or empty. FGInit copies its class
 * defaults from the open table, and FGOpen takes six open-time values from the additional table.
 * SetParam looks a name up with HFGFindParameter and refuses a value whose type differs from the
 * entry's. The open table is searched first, so it wins for a name found in both.
 */
#include "HFGParameterTables.h"

#include <string>

#include "HFrameGrabber.h"

namespace {

// The type tag set here is what SetParam checks against. For example, frame_rate is a Real entry,
// so an integer value for it is refused.
HFGParameterEntry Integer(int32_t value) {
    return HFGParameterEntry{0.0f, KvString(), value, HCPAR_INT};
}
HFGParameterEntry Real(float value) {
    return HFGParameterEntry{value, KvString(), 0, HCPAR_REAL};
}
HFGParameterEntry Text(const char* value) {
    return HFGParameterEntry{0.0f, KvString(value), 0, HCPAR_TEXT};
}

HFGParameterTable MakeOpenParameters() {
    // Fifteen entries; std::map keeps them in key order, not in the order written.
    return {
        {"name", Text("KovraGigE Software Grabber")},
        {"camera_type", Text("Standard CameraLink Camera")},
        {"device", Text("Default")},
        {"port", Integer(0)},
        {"line_in", Integer(0)},
        {"field", Integer(4)},
        {"image_width", Integer(640)},
        {"image_height", Integer(480)},
        {"start_row", Integer(1)},
        {"start_column", Integer(1)},
        {"horizontal_resolution", Integer(1)},
        {"vertical_resolution", Integer(1)},
        {"bits_per_channel", Integer(8)},
        {"color_space", Text("gray")},
        {"external_trigger", Integer(0)},
    };
}

HFGParameterTable MakeAdditionalParameters() {
    // Forty-one entries here, plus twelve from the loops below, make 53.
    HFGParameterTable table = {
        {"pulse_gen_count", Integer(2)},
        {"pulse_gen_get", Integer(0)},
        {"pulse_gen_set", Integer(0)},
        {"pulse_gen_delay", Integer(4096)},
        {"pulse_gen_width", Integer(1024)},
        {"pulse_gen_granularity", Integer(1)},
        {"pulse_gen_periodic", Integer(0)},
        {"pulse_gen_level_triggered", Integer(0)},
        {"gpio_configuration_get", Integer(0)},
        {"gpio_configuration_set", Integer(0)},
        {"gpio_function_select_get", Integer(0)},
        {"gpio_function_select_set", Integer(0)},
        {"gpio_look_up_table", Text("")},
        {"volatile", Text("enable")},
        {"line_scan", Integer(0)},
        {"horizontal_binning", Integer(1)},
        {"vertical_binning", Integer(1)},
        {"tap_quantity", Integer(1)},
        {"black_level", Integer(0)},
        {"external_trigger_type", Text("programmable")},
        {"exposure_time", Integer(20000)},
        {"frame_rate", Real(1.0f)},
        {"camera_gain_index", Integer(0)},
        {"camera_gain", Integer(1)},
        {"camera_offset_index", Integer(0)},
        {"camera_offset", Integer(0)},
        {"digital_shift", Integer(0)},
        {"camera_pattern", Integer(0)},
        {"image_flip", Integer(0)},
        {"camera_vendor", Text("")},
        {"camera_model", Text("")},
        {"camera_product_id", Text("")},
        {"camera_serial_number", Text("")},
        {"update_to_camera", Integer(0)},
        {"normalized", Integer(0)},
        {"interlaced", Integer(0)},
        {"force_single_shot", Integer(0)},
        {"grabber_test_pattern", Integer(0)},
        {"frame_skip", Integer(0)},
        {"grab_frame_rate", Real(0.0f)},
        {"continuous", Integer(0)},
    };
    // Adds gpio_config_i0 to gpio_config_i7 and gpio_function_select0 to gpio_function_select3.
    // emplace keeps an existing key, and none of these is already in the table.
    for (int i = 0; i < 8; ++i) {
        table.emplace("gpio_config_i" + std::to_string(i), Integer(0));
    }
    for (int i = 0; i < 4; ++i) {
        table.emplace("gpio_function_select" + std::to_string(i), Integer(0));
    }
    return table;
}

}  // namespace

const HFGParameterTable& HFGOpenParameters() {
    // Built on the first call; C++11 makes that first initialization thread-safe, and the table
    // lives to program exit.
    static const HFGParameterTable table = MakeOpenParameters();
    return table;
}

const HFGParameterTable& HFGAdditionalParameters() {
    static const HFGParameterTable table = MakeAdditionalParameters();
    return table;
}

// Returns a pointer into one of the static tables, valid for the rest of the program.
const HFGParameterEntry* HFGFindParameter(const KvString& name) {
    for (const HFGParameterTable* table : {&HFGOpenParameters(), &HFGAdditionalParameters()}) {
        const auto found = table->find(name);
        if (found != table->end()) {
            return &found->second;
        }
    }
    return nullptr;
}
