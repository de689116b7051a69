// The parameters of both tables set and read back through halcon-host, the
// camera's own parameters by name, and the info queries (127.0.20.20 to .29).
#include "HalconHostFixture.h"

namespace {

// One script line and the text its output must contain after the previous step's match.
struct Step {
    std::string m_sLine;
    std::string m_sExpected;  // what the output holds next; the start of an error line for errors
};

// Runs the steps as one script and checks that their outputs come in order.
void RunSteps(HalconHostFolder& folder, const std::string& open, const std::vector<Step>& steps) {
    // The open line comes first, then each step's line, each ended by a newline.
    std::string script = open;
    for (const Step& step : steps) {
        script += step.m_sLine + "\n";
    }
    // The status is never checked: failing steps are expected as error lines in the output.
    int status = -1;
    const std::string out = folder.Run(script, status);
    // Matching starts at the open report, so nothing printed before the grabber opened can satisfy
    // a step.
    size_t at = out.find("open_framegrabber: frame grabber 0");
    ASSERT_NE(at, std::string::npos) << out;
    for (const Step& step : steps) {
        // Each search starts where the previous match ended, so steps must appear in order, and
        // repeated expected texts such as GetIs("external_trigger_type", "'edge_controlled'") each
        // need a line of their own.
        const size_t found = out.find(step.m_sExpected, at);
        EXPECT_NE(found, std::string::npos)
            << step.m_sLine << "\nexpected: " << step.m_sExpected << "\nafter: " << out.substr(at);
        // On a miss the position stays where it was, so later steps are still checked from the
        // last match and one missing line does not fail every step after it.
        if (found != std::string::npos) {
            at = found + step.m_sExpected.size();
        }
    }
}

std::string Set(const std::string& name, const std::string& value) {
    return "set_framegrabber_param " + name + " " + value;
}
std::string Get(const std::string& name) {
    return "get_framegrabber_param " + name;
}
// The name as the host prints it: without the quotes of the script.
std::string Bare(const std::string& name) {
    // Strips the first and last characters when the name starts with a quote: "'Shutter Time'"
    // becomes "Shutter Time", while image_width stays as it is.
    return name.size() > 1 && name.front() == '\'' ? name.substr(1, name.size() - 2) : name;
}
Step SetOk(const std::string& name, const std::string& value, const std::string& shown) {
    // A set's value is shown in brackets: SetOk("image_width", "320", "320") expects
    // "set_framegrabber_param: image_width = [320]\n". The shown value can differ from the one
    // set, as it does for camera_pattern.
    return {Set(name, value), "set_framegrabber_param: " + Bare(name) + " = [" + shown + "]\n"};
}
Step GetIs(const std::string& name, const std::string& shown) {
    // A get shows the value without brackets, for example "get_framegrabber_param: port = 3\n".
    return {Get(name), "get_framegrabber_param: " + Bare(name) + " = " + shown + "\n"};
}
Step SetFails(const std::string& name, const std::string& value, int error) {
    // Only the error number is matched, not the message after it.
    return {Set(name, value), "set_framegrabber_param: error " + std::to_string(error) + ": "};
}
Step GetFails(const std::string& name) {
    // Every failing get in these tests expects the same error number, 5321.
    return {Get(name), "get_framegrabber_param: error 5321: "};
}

}  // namespace

TEST(HalconParameters, OpenParametersReadBackWhatOpenAndSetGaveThem) {
    Kvsim sim("127.0.20.20", {"--model", "VKR-Q1"});
    HalconHostFolder folder;
    ASSERT_TRUE(WriteHalconConfig(folder.Config(), {{"127.0.20.20", "Default", "VKR-Q1"}}));
    // The open line fills every positional argument, so the gets below can be checked against it:
    // field 4, the camera type and device, and the last two, port 3 and line_in 5.
    const std::string open =
        "open_framegrabber 'RD7040CL' 1 1 640 480 0 0 4 8 'gray' default 0 'VKR-Q1' 'Default' 3 "
        "5\n";
    // device and port are fixed at open, and their sets fail with 5321. vertical_resolution 0 and
    // the colour space 'cmyk' fail with numbers of their own, and the failed colour space set
    // leaves 'rgb' in place.
    RunSteps(folder, open,
             {
                 GetIs("name", "'RD7040CL'"),
                 GetIs("camera_type", "'VKR-Q1'"),
                 GetIs("device", "'Default'"),
                 GetIs("port", "3"),
                 GetIs("line_in", "5"),
                 GetIs("field", "4"),
                 // These name the frame grabber: the camera has nothing of that name.
                 SetFails("device", "'Other'", 5321),
                 SetFails("port", "1", 5321),
                 SetOk("image_width", "320", "320"),
                 GetIs("image_width", "320"),
                 SetOk("image_height", "240", "240"),
                 GetIs("image_height", "240"),
                 SetOk("start_row", "7", "7"),
                 GetIs("start_row", "7"),
                 SetOk("start_column", "9", "9"),
                 GetIs("start_column", "9"),
                 SetOk("horizontal_resolution", "2", "2"),
                 GetIs("horizontal_resolution", "2"),
                 SetOk("vertical_resolution", "2", "2"),
                 GetIs("vertical_resolution", "2"),
                 SetFails("vertical_resolution", "0", 5307),
                 SetOk("bits_per_channel", "10", "10"),
                 GetIs("bits_per_channel", "10"),
                 SetOk("color_space", "'rgb'", "'rgb'"),
                 GetIs("color_space", "'rgb'"),
                 SetFails("color_space", "'cmyk'", 5315),
                 GetIs("color_space", "'rgb'"),
                 // The trigger mode moves from free running (0) to programmable (3) and back.
                 SetOk("external_trigger", "1", "1"),
                 GetIs("external_trigger", "1"),
                 GetIs("external_trigger_type", "'programmable'"),
                 SetOk("external_trigger", "0", "0"),
                 GetIs("external_trigger", "0"),
             });
}

TEST(HalconParameters, DeviceBlocksKeepWhatTheParametersWrote) {
    Kvsim sim("127.0.20.21", {"--model", "VKR-Q1"});
    HalconHostFolder folder;
    ASSERT_TRUE(WriteHalconConfig(folder.Config(), {{"127.0.20.21", "Default", "VKR-Q1"}}));
    // Values set for pulse_gen_* are held until pulse_gen_set writes them to a generator.
    // pulse_gen_get loads one back over what was held, which is why width 200, delay 100,
    // granularity 256 and periodic 1 read back after 5, 1 and 0 were set. With a count of 4, get 4
    // fails, as do set -1, granularity 0 or 257, and delay 65536. The gpio configuration and
    // function select blocks follow the same set, change and get pattern, and reading
    // gpio_configuration_get itself fails.
    RunSteps(folder, HalconOpen("VKR-Q1"),
             {
                 GetIs("pulse_gen_count", "4"),
                 SetFails("pulse_gen_count", "2", 5321),
                 SetOk("pulse_gen_width", "200", "200"),
                 SetOk("pulse_gen_delay", "100", "100"),
                 SetOk("pulse_gen_granularity", "256", "256"),
                 SetFails("pulse_gen_granularity", "0", 5321),
                 SetFails("pulse_gen_granularity", "257", 5321),
                 SetOk("pulse_gen_periodic", "1", "1"),
                 SetOk("pulse_gen_level_triggered", "1", "1"),
                 SetFails("pulse_gen_periodic", "2", 5321),
                 SetFails("pulse_gen_delay", "65536", 5321),
                 SetOk("pulse_gen_set", "2", "2"),
                 GetIs("pulse_gen_set", "2"),
                 // Changed here only, then read back from generator 2.
                 SetOk("pulse_gen_delay", "5", "5"),
                 SetOk("pulse_gen_granularity", "1", "1"),
                 SetOk("pulse_gen_periodic", "0", "0"),
                 SetOk("pulse_gen_get", "2", "2"),
                 GetIs("pulse_gen_get", "2"),
                 GetIs("pulse_gen_width", "200"),
                 GetIs("pulse_gen_delay", "100"),
                 GetIs("pulse_gen_granularity", "256"),
                 GetIs("pulse_gen_periodic", "1"),
                 GetIs("pulse_gen_level_triggered", "1"),
                 SetFails("pulse_gen_get", "4", 5321),
                 SetFails("pulse_gen_set", "-1", 5321),

                 SetOk("gpio_config_i0", "1", "1"),
                 SetOk("gpio_config_i5", "1", "1"),
                 SetFails("gpio_config_i6", "1", 5321),
                 SetFails("gpio_config_i7", "1", 5321),
                 SetOk("gpio_config_i7", "0", "0"),
                 SetOk("gpio_configuration_set", "0", "0"),
                 SetOk("gpio_config_i0", "0", "0"),
                 SetOk("gpio_configuration_get", "0", "0"),
                 GetIs("gpio_config_i0", "1"),
                 GetIs("gpio_config_i5", "1"),
                 GetIs("gpio_config_i6", "0"),
                 GetFails("gpio_configuration_get"),

                 SetOk("gpio_function_select1", "1", "1"),
                 SetFails("gpio_function_select2", "2", 5321),
                 SetOk("gpio_function_select_set", "0", "0"),
                 SetOk("gpio_function_select1", "0", "0"),
                 SetOk("gpio_function_select_get", "0", "0"),
                 GetIs("gpio_function_select1", "1"),
                 GetIs("gpio_function_select0", "0"),

                 SetOk("gpio_look_up_table", "'Q0 = I1 & !I2'", "'Q0 = I1 & !I2'"),
                 GetIs("gpio_look_up_table", "'Q0 = I1 & !I2'"),
                 SetFails("gpio_look_up_table", "'Q0 = I9'", 5321),
             });
}

TEST(HalconParameters, CameraAndGrabberParametersReadBack) {
    Kvsim sim("127.0.20.22", {"--model", "VKR-Q1"});
    HalconHostFolder folder;
    ASSERT_TRUE(WriteHalconConfig(folder.Config(), {{"127.0.20.22", "Default", "VKR-Q1"}}));
    // Built up in steps, since the flag steps come from a loop and the rest from a list.
    std::vector<Step> steps;
    // Each of the five flags is set to 1, read, set to 0 and read again: twenty steps ahead of the
    // rest.
    for (const char* flag :
         {"line_scan", "normalized", "interlaced", "force_single_shot", "grabber_test_pattern"}) {
        steps.push_back(SetOk(flag, "1", "1"));
        steps.push_back(GetIs(flag, "1"));
        steps.push_back(SetOk(flag, "0", "0"));
        steps.push_back(GetIs(flag, "0"));
    }
    // Besides range failures, several sets here echo something other than their effect.
    // camera_pattern and image_flip answer 0, and 'sideways' is echoed while external_trigger_type
    // still reads 'level_controlled'. The trigger type reads 'edge_controlled' again once
    // external_trigger is back at 0. update_to_camera can be set but not read.
    const std::vector<Step> more = {
        SetOk("frame_skip", "3", "3"),
        GetIs("frame_skip", "3"),
        SetFails("frame_skip", "-1", 5321),
        SetOk("horizontal_binning", "2", "2"),
        GetIs("horizontal_binning", "2"),
        SetOk("vertical_binning", "2", "2"),
        GetIs("vertical_binning", "2"),
        SetFails("horizontal_binning", "0", 5307),
        SetOk("tap_quantity", "1", "1"),
        GetIs("tap_quantity", "1"),
        SetFails("tap_quantity", "300", 5321),
        SetOk("black_level", "3", "3"),
        GetIs("black_level", "3"),
        SetOk("exposure_time", "1000", "1000"),
        GetIs("exposure_time", "1000"),
        SetOk("frame_rate", "12.5", "12.5"),
        GetIs("frame_rate", "12.5"),
        SetFails("frame_rate", "12", 5321),
        SetOk("digital_shift", "2", "2"),
        GetIs("digital_shift", "2"),
        SetOk("camera_gain_index", "0", "0"),
        GetIs("camera_gain_index", "0"),
        SetOk("camera_offset_index", "3", "3"),
        GetIs("camera_offset_index", "3"),
        SetFails("camera_offset_index", "65536", 5321),
        // A set of the pattern or the flip answers the camera's value and changes nothing.
        SetOk("camera_pattern", "7", "0"),
        GetIs("camera_pattern", "0"),
        SetOk("image_flip", "1", "0"),
        GetIs("image_flip", "0"),
        // Untriggered edge control is free running with an edge trigger (1).
        SetOk("external_trigger_type", "'edge_controlled'", "'edge_controlled'"),
        GetIs("external_trigger_type", "'edge_controlled'"),
        SetOk("external_trigger", "1", "1"),
        GetIs("external_trigger_type", "'edge_controlled'"),
        SetOk("external_trigger_type", "'level_controlled'", "'level_controlled'"),
        GetIs("external_trigger_type", "'level_controlled'"),
        SetOk("external_trigger_type", "'sideways'", "'sideways'"),
        GetIs("external_trigger_type", "'level_controlled'"),
        SetOk("external_trigger", "0", "0"),
        GetIs("external_trigger_type", "'edge_controlled'"),
        SetOk("volatile", "'disable'", "'disable'"),
        GetIs("volatile", "'disable'"),
        SetOk("volatile", "'enable'", "'enable'"),
        GetIs("volatile", "'enable'"),
        SetOk("continuous", "1", "1"),
        GetIs("continuous", "1"),
        {"grab_image 'running.tif'", "grab_image: 1 image byte 640 x 480"},
        SetOk("continuous", "0", "0"),
        GetIs("continuous", "0"),
        SetOk("update_to_camera", "1", "1"),
        GetFails("update_to_camera"),
        GetIs("camera_vendor", "''"),
        {Get("camera_model"), "get_framegrabber_param: camera_model = 'VKR-Q1"},
        SetFails("camera_model", "'VKR-Q2'", 5321),
        {Get("grab_frame_rate"), "get_framegrabber_param: grab_frame_rate = "},
    };
    // The flag steps run first, then these, all in one script after a single open.
    steps.insert(steps.end(), more.begin(), more.end());
    RunSteps(folder, HalconOpen("VKR-Q1"), steps);
}

TEST(HalconParameters, AnyOtherNameIsTheCamerasOwnParameter) {
    Kvsim sim("127.0.20.23", {"--model", "VKR-Q1"});
    HalconHostFolder folder;
    ASSERT_TRUE(WriteHalconConfig(folder.Config(), {{"127.0.20.23", "Default", "VKR-Q1"}}));
    // Names the interface does not know go to the camera as its own parameters, given in quotes
    // that Bare strips for the expected text. An integer set on 'Channel 1 Gain' reads back as
    // 10.0. The text '3000' is accepted for a number, 2.5, 'soon' and 9999999 are refused, and the
    // last get shows that 3000 survived all three.
    RunSteps(folder, HalconOpen("VKR-Q1"),
             {
                 SetOk("'Shutter Time'", "2000", "2000"),
                 GetIs("'Shutter Time'", "2000"),
                 // A whole number for a real parameter, a number given as text.
                 SetOk("'Channel 1 Gain'", "10", "10"),
                 GetIs("'Channel 1 Gain'", "10.0"),
                 SetOk("'Shutter Time'", "'3000'", "'3000'"),
                 GetIs("'Shutter Time'", "3000"),
                 SetOk("'Shutter Enable'", "1", "1"),
                 GetIs("'Shutter Enable'", "1"),
                 SetFails("'Shutter Time'", "2.5", 5321),
                 SetFails("'Shutter Time'", "'soon'", 5321),
                 SetFails("'Shutter Time'", "9999999", 5321),
                 GetIs("'Shutter Time'", "3000"),
                 {Get("'Camera Name'"), "get_framegrabber_param: Camera Name = 'VKR-Q1"},
             });
}

TEST(HalconParameters, InfoQueriesAnswerTheInterfacesTexts) {
    Kvsim sim("127.0.20.24", {"--model", "VKR-Q1"});
    HalconHostFolder folder;
    ASSERT_TRUE(WriteHalconConfig(folder.Config(), {{"127.0.20.24", "Default", "VKR-Q1"}}));
    int status = -1;
    // The first eight queries run before any open_framegrabber and the last one after it, so the
    // two parameters lists can differ: the expected text after the open also holds camera names
    // such as 'Width' and 'Height'. Query 99 is no known name and gets 'Unsupported query!'.
    const std::string out = folder.Run(
        "info_framegrabber 'RD7040CL' port\n"
        "info_framegrabber 'RD7040CL' camera_type\n"
        "info_framegrabber 'RD7040CL' general\n"
        "info_framegrabber 'RD7040CL' defaults\n"
        "info_framegrabber 'RD7040CL' parameters\n"
        "info_framegrabber 'RD7040CL' info_boards\n"
        "info_framegrabber 'RD7040CL' revision\n"
        "info_framegrabber 'RD7040CL' 99\n" +
            HalconOpen("VKR-Q1") + "info_framegrabber 'RD7040CL' parameters\n",
        status);
    // EXPECT rather than ASSERT, so the lines below are still checked and printed with the output
    // when the status is wrong.
    EXPECT_EQ(status, 0) << out;
    // Long lists are checked by fragments only; the general parameters list is checked by its
    // start and its end, so entries in between are not checked.
    for (const char* line : {
             "info_framegrabber: 'No ports to set on this frame grabber' []\n",
             "info_framegrabber: 'KovraGigE Software Grabber' []\n",
             "info_framegrabber: 'Default values (as used for open_framegrabber).' ['RD7040CL', 1, "
             "1, 640, 480, 1, 1, 4, 8, 'gray', 1.0, 0, 'Standard CameraLink Camera', 'Default', 0, "
             "0]\n",
             "info_framegrabber: 'Additional parameters for this frame grabber.  Some other "
             "depends on camera_type, refer to documentation.' ['black_level', 'camera_gain', "
             "'camera_gain_index', 'camera_model', 'camera_offset', 'camera_offset_index', ",
             "'update_to_camera', 'vertical_binning', 'volatile']\n",
             "info_framegrabber: 'Info about installed Data Translation boards.' []\n",
             "info_framegrabber: 'Current interface revision.' [2]\n",
             "info_framegrabber: 'Unsupported query!' []\n",
             "'vertical_binning', 'volatile', 'Width', 'Height', ",
             "'Kovra Test Point']\n",
         }) {
        // Each fragment is searched anywhere in the output, so unlike RunSteps their order is not
        // checked.
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
    }
    // The camera types line is found by its start, then cut at its newline, so a model named
    // elsewhere in the output cannot satisfy the check below.
    const size_t types = out.find("info_framegrabber: 'Supported camera types' [");
    ASSERT_NE(types, std::string::npos) << out;
    const std::string list = out.substr(types, out.find('\n', types) - types);
    for (const char* model : {"'VKR-T1'", "'VKR-Q1'", "'VKR-Q2'"}) {
        // Only these three models must be present; further entries in the list do not fail.
        EXPECT_TRUE(Has(list, model)) << list;
    }
}
