#pragma once
// What the registry tests know of the test camera module: the kinds it
// registers when it is loaded. The module is reached only through the
// registry, never linked.

#include "KvCameraLink.h"

// A Camera Link camera (registered for the Camera Link modules).
inline constexpr const char* TEST_CAMERA_LINK_NAME = "KVT-CL1";
// A camera of another capture-module family, registered before the first.
inline constexpr const char* TEST_DECODER_NAME = "KVT-DEC";
inline constexpr const char* TEST_VENDOR = "Kovra Test Works";
inline constexpr uint8_t TEST_DECODER_FAMILY = 0x02;
inline constexpr int TEST_VENDOR_ID = 77;
// The sensor of the Camera Link test camera.
inline constexpr uint32_t TEST_SENSOR_WIDTH = 320;
inline constexpr uint32_t TEST_SENSOR_HEIGHT = 240;
