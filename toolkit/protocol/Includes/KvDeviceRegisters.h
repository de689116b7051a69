#pragma once
// Register map of our own device beyond the GigE Vision bootstrap space. The
// simulator serves it and the toolkit reads it; both include this header so the
// two ends cannot drift apart.
//
//   0x0000_0000 .. 0x0000_9FFF  GigE Vision bootstrap registers
//   0x0001_0000 .. 0x0001_0FFF  camera features of the plain GigE Vision camera
//                               (the registers its GenICam XML describes)
//   0x0010_0000 .. 0x001F_FFFF  device memory holding the GenICam XML file
//                               (plain or ZIP-packed), named by the first URL
//   0x00F0_0000 .. 0x00FF_FFFF  device-specific range of our network
//                               video-interface device:
//       0x00F0_0000  extension protocol version, major << 16 | minor (read-only)
//       0x00F0_0004  camera identification of the camera attached to the device
//                    (read-only): bits 15..8 the first identification byte (camera
//                    family, or the type of a decoder capture module), bits 7..0
//                    the second (model index), bits 23..16 the third (feature
//                    bits of the capture module, since 1.5), bits 31..24 zero.
//                    0 when no camera is attached or it is not identified.
//       0x00F0_0008  device reset (write-only, reads 0): writing DEVICE_RESET_KEY
//                    acknowledges the write, then restarts the device: it drops
//                    the control privilege, answers nothing while it boots (about
//                    a second), and comes back with what its flash holds. Any
//                    other value is refused as an invalid parameter, so a stray
//                    write cannot restart a device.
//       0x00F0_000C  save to flash (write-only, reads 0): one bit per group, set =
//                    keep the current value for the next boot, clear = boot with
//                    the group's default:
//                      bit 0 FLASH_IP      current IP address, mask and gateway
//                                          (persistent IP); clear: DHCP/BOOTP
//                      bit 1 FLASH_NAME    the user-defined name; clear: no name
//                      bit 2 FLASH_CONFIG  the configuration (camera features)
//                      bit 3 FLASH_STATE   the run-time state (I/O and serial-port
//                                          settings of the device's blocks)
//                    A group the device cannot keep (not in the capabilities) or
//                    an unknown bit is refused whole as an invalid parameter.
//       0x00F0_0010  flash capabilities (read-only): the groups of 0x00F0_000C this
//                    device can keep, same bits
//       0x00F0_0014  message-channel keep-alive (read-only, reads 0), since 1.3:
//                    a host sends a read of it without asking for an
//                    acknowledge from its interrupt port to the device's control
//                    port, once every heartbeat interval. The device answers
//                    nothing; when the sender's IP address is the controller's and
//                    the message channel is open (MCP not 0), it aims the channel
//                    (MCDA, MCP) at the sender. So firewall and NAT state on the
//                    path of the device's messages stays open, and a host whose
//                    outside port was changed by a NAT keeps getting them.
//       0x00F0_0018 .. 0x00F0_00FF  reserved for device control
//       0x00F0_0100 .. 0x00F0_0FFF  reserved for device information
//       0x00F0_1000 .. 0x00F0_1FFF  serial ports (camera console, I2C), since 1.2
//       0x00F0_2000 .. 0x00F0_2FFF  I/O blocks (pulse generators, counter, delayer,
//                                   GPIO look-up table, control bits, interrupts), since 1.2
//       0x00F0_3000 .. 0x00F0_7FFF  the decoder capture module (decoder reset,
//                                   capture control, video controller, frame
//                                   formats, decoder settings), since 1.5;
//                                   KvCaptureRegisters.h
//   Reserved addresses answer "invalid address" until they are built. The layout
//   of the serial ports and I/O blocks is below (KvSerialReg, KvIoReg) and told in
//   words in toolkit/protocol/README.md.
//
// Only a device whose manufacturer-specific information (bootstrap 0x00A8, part
// of the discovery answer) starts with EXTENSION_MARKER has this range. Hosts
// must not probe it on other devices: some answer nothing, some even fail on a
// read of an address they do not know.
//
// Bumping the extension version's major number means an older toolkit must not
// drive the device; new registers go into the reserved blocks with a minor bump.

#include <cstdint>

namespace KvDeviceReg {

inline constexpr uint32_t FEATURES_BASE = 0x00010000;
inline constexpr uint32_t FEATURES_SIZE = 0x1000;

inline constexpr uint32_t XML_BASE = 0x00100000;
inline constexpr uint32_t XML_MAX_SIZE = 0x00100000;

inline constexpr uint32_t SPECIFIC_BASE = 0x00F00000;
inline constexpr uint32_t SPECIFIC_SIZE = 0x00100000;
inline constexpr uint32_t EXTENSION_VERSION = SPECIFIC_BASE + 0x0;
inline constexpr uint32_t CAMERA_ID = SPECIFIC_BASE + 0x4;
inline constexpr uint32_t DEVICE_RESET = SPECIFIC_BASE + 0x8;
inline constexpr uint32_t FLASH_SAVE = SPECIFIC_BASE + 0xC;
inline constexpr uint32_t FLASH_CAPABILITIES = SPECIFIC_BASE + 0x10;
inline constexpr uint32_t MESSAGE_KEEP_ALIVE = SPECIFIC_BASE + 0x14;
inline constexpr uint32_t DEVICE_CONTROL_END = SPECIFIC_BASE + 0x100;
inline constexpr uint32_t SERIAL_PORTS_BASE = SPECIFIC_BASE + 0x1000;
inline constexpr uint32_t IO_BLOCKS_BASE = SPECIFIC_BASE + 0x2000;
// How the camera's 10- and 12-bit samples leave the device (VIDEO_SAMPLES_* values).
inline constexpr uint32_t VIDEO_SAMPLES = SPECIFIC_BASE + 0x8000;
inline constexpr uint32_t VIDEO_SAMPLES_LOW_BITS = 0;    // in the low bits of 16-bit words
inline constexpr uint32_t VIDEO_SAMPLES_NORMALIZED = 1;  // in the top bits of 16-bit words
inline constexpr uint32_t VIDEO_SAMPLES_PACKED = 2;      // a bit stream, least significant first

// 1.1 added device reset and save to flash (every device of ours), 1.2 the
// serial ports and I/O blocks of the ZE Redeze, 1.3 the message-channel
// keep-alive, 1.4 the GPIO function selections among the I/O blocks, 1.5 the decoder
// capture module, 1.6 the choice of the video's sample layout.
inline constexpr uint32_t EXTENSION_VERSION_VALUE = (1u << 16) | 6u;
inline constexpr uint32_t MINOR_RESET_AND_FLASH = 1;
inline constexpr uint32_t MINOR_SERIAL_AND_IO = 2;
inline constexpr uint32_t MINOR_KEEP_ALIVE = 3;
inline constexpr uint32_t MINOR_GPIO_FUNCTIONS = 4;
inline constexpr uint32_t MINOR_CAPTURE_MODULE = 5;
inline constexpr uint32_t MINOR_VIDEO_SAMPLES = 6;
inline constexpr uint32_t DEVICE_RESET_KEY = 0x52534554;  // "RSET"
inline constexpr uint32_t FLASH_IP = 0x1;
inline constexpr uint32_t FLASH_NAME = 0x2;
inline constexpr uint32_t FLASH_CONFIG = 0x4;
inline constexpr uint32_t FLASH_STATE = 0x8;
inline constexpr uint32_t FLASH_ALL = FLASH_IP | FLASH_NAME | FLASH_CONFIG | FLASH_STATE;
inline constexpr const char* EXTENSION_MARKER = "KVX/1 ";

constexpr uint32_t PackCameraId(uint8_t first, uint8_t second, uint8_t third = 0) {
    return (static_cast<uint32_t>(third) << 16) | (static_cast<uint32_t>(first) << 8) | second;
}

// Identification bytes of a Kovra camera on the serial console of the device:
// this family byte, then the model's index in the family's registration order.
inline constexpr uint8_t CAMERA_FAMILY_KOVRA = 1;

}  // namespace KvDeviceReg

// The acquisition registers of the camera features block, the same on the
// plain camera and on the ZE Redeze (where they start and stop the video of
// the camera behind it). Hosts that drive the device without its GenICam
// file (the camera objects of the camera modules) write them directly.
namespace KvAcquisitionReg {
inline constexpr uint32_t MODE = KvDeviceReg::FEATURES_BASE + 0x18;
inline constexpr uint32_t START = KvDeviceReg::FEATURES_BASE + 0x1C;        // write 1
inline constexpr uint32_t STOP = KvDeviceReg::FEATURES_BASE + 0x20;         // write 1
inline constexpr uint32_t FRAME_COUNT = KvDeviceReg::FEATURES_BASE + 0x24;  // 1..65535
inline constexpr uint32_t TL_PARAMS_LOCKED = KvDeviceReg::FEATURES_BASE + 0x34;
inline constexpr uint32_t STATUS = KvDeviceReg::FEATURES_BASE + 0x38;  // 1 while acquiring

// Values of MODE.
inline constexpr uint32_t CONTINUOUS = 0;
inline constexpr uint32_t SINGLE_FRAME = 1;
inline constexpr uint32_t MULTI_FRAME = 2;
inline constexpr uint32_t CONTINUOUS_RECORDING = 3;  // frames stay in the camera's memory
inline constexpr uint32_t CONTINUOUS_READOUT = 4;    // the recorded frames, oldest first
inline constexpr uint32_t SINGLE_FRAME_READOUT = 5;
inline constexpr uint32_t MULTI_FRAME_READOUT = 6;
}  // namespace KvAcquisitionReg

// Serial ports: one window of PORT_STRIDE bytes per port number; the ports that
// exist are PORT_CONSOLE and PORT_I2C, the other windows answer "invalid address".
namespace KvSerialReg {
inline constexpr uint32_t PORT_STRIDE = 0x400;
inline constexpr uint32_t PORT_COUNT = 4;  // windows 0..3
inline constexpr uint32_t PORT_CONSOLE = 1;
inline constexpr uint32_t PORT_I2C = 3;

constexpr uint32_t PortBase(uint32_t port) {
    return KvDeviceReg::SERIAL_PORTS_BASE + port * PORT_STRIDE;
}

// Offsets inside a port's window. Registers are 32-bit, big-endian.
inline constexpr uint32_t BAUD_RATE = 0x000;    // read/write: bits per second
inline constexpr uint32_t FORMAT = 0x004;       // read/write: PackFormat below
inline constexpr uint32_t RX_COUNT = 0x008;     // read: bytes waiting in the receive queue
inline constexpr uint32_t CONTROL = 0x00C;      // write: CONTROL_* bits; reads 0
inline constexpr uint32_t TX_SPACE = 0x010;     // read: free bytes in the transmit queue
inline constexpr uint32_t RX_ACK = 0x014;       // write: stream position consumed (below)
inline constexpr uint32_t LINE_ERRORS = 0x018;  // read: bytes lost (overflow, wrong setting)
inline constexpr uint32_t TX_WINDOW = 0x100;    // write memory: a transmit frame
inline constexpr uint32_t TX_WINDOW_SIZE = 0x100;
inline constexpr uint32_t RX_WINDOW = 0x200;  // read memory: a receive frame
inline constexpr uint32_t RX_WINDOW_SIZE = 0x200;

inline constexpr uint32_t CONTROL_RESET_RX = 0x1;  // drop every received byte
inline constexpr uint32_t CONTROL_RESET_TX = 0x2;  // drop every byte not yet sent

// Transmit frame: sequence (32), byte count (32), flags (32), the bytes, padded
// to a multiple of 4. A frame whose sequence equals the previous frame's is a
// retry and is acknowledged without sending its bytes again. A frame that does
// not fit the free space is refused with "busy" and nothing is queued. On the
// I2C port the flags carry the chip address and each frame is one transfer:
// one byte reads that register (its byte is queued for receiving), more bytes
// write the bytes after the first into consecutive registers; a transfer no
// chip acknowledges is refused.
inline constexpr uint32_t TX_HEADER = 12;
inline constexpr uint32_t TX_MAX_BYTES = TX_WINDOW_SIZE - TX_HEADER;
// Receive frame: stream position of the first byte (32), byte count (32), the
// bytes. Reading does not consume: the host writes RX_ACK with the position
// after the last byte it took, so a lost acknowledge read again loses nothing.
// The position counts every byte the port ever queued, modulo 2^32.
inline constexpr uint32_t RX_HEADER = 8;
inline constexpr uint32_t RX_MAX_BYTES = RX_WINDOW_SIZE - RX_HEADER;

// FORMAT: data bits (7 or 8) in bits 7..0, parity ('N', 'O' or 'E') in bits
// 15..8, stop bits (1 or 2) in bits 23..16.
constexpr uint32_t PackFormat(uint32_t dataBits, char parity, uint32_t stopBits) {
    return dataBits | (static_cast<uint32_t>(static_cast<uint8_t>(parity)) << 8) | (stopBits << 16);
}
inline constexpr uint32_t FORMAT_8N1 = PackFormat(8, 'N', 1);
inline constexpr uint32_t BAUD_RATES[] = {1200,  2400,  4800,  9600,  14400,
                                          19200, 28800, 38400, 57600, 115200};
}  // namespace KvSerialReg

// I/O blocks. Every parameter of a block takes an 8-byte slot (a big-endian
// 64-bit value) at 8 x parameter number from the block's base, so a block is
// written or read whole with one memory access. A write that holds a value the
// block cannot take is refused whole ("invalid parameter") and changes nothing.
namespace KvIoReg {
inline constexpr uint32_t SLOT = 8;
inline constexpr uint32_t PULSE_GENERATOR_COUNT = 4;
// Pulse generator n: 0 width, 1 delay (base blocks, 0..65535), 2 granularity
// (0..GRANULARITY_MAX; a base block lasts (G + 1) x 30 ns), 3 periodic (0/1),
// 4 level triggered (0..255).
constexpr uint32_t PulseGeneratorBase(uint32_t n) {
    return KvDeviceReg::IO_BLOCKS_BASE + n * 0x40;
}
inline constexpr uint32_t PULSE_GENERATOR_PARAMS = 5;
inline constexpr uint32_t PULSE_MAX = 65535;
inline constexpr uint32_t GRANULARITY_MAX = 255;
// Counter 0: 0..3 settings (0..255), 4 count (32-bit), 5 current count (read-only).
inline constexpr uint32_t COUNTER_BASE = KvDeviceReg::IO_BLOCKS_BASE + 0x100;
inline constexpr uint32_t COUNTER_PARAMS = 6;
// Delayer 0: 0 delay in ticks (1..2^32-1), 1 and 2 settings (0..255).
inline constexpr uint32_t DELAYER_BASE = KvDeviceReg::IO_BLOCKS_BASE + 0x140;
inline constexpr uint32_t DELAYER_PARAMS = 3;
// Control bits: 0 set mask, 1 clear mask, 2 broadcast (0/1), 3 unused, 4 current
// bits (read-only), 5 I/O block inputs (read-only). Writing applies the masks:
// bits = (bits | set) & ~clear, four bits PLC_CTRL0..3.
inline constexpr uint32_t CONTROL_BITS_BASE = KvDeviceReg::IO_BLOCKS_BASE + 0x180;
inline constexpr uint32_t CONTROL_BITS_PARAMS = 6;
// Interrupts: 0 enable mask (bits 0..7), 1 last status (read-only), 2 count
// (read-only). See toolkit/protocol/README.md for when one is raised and how it
// reaches the host.
inline constexpr uint32_t INTERRUPT_BASE = KvDeviceReg::IO_BLOCKS_BASE + 0x1C0;
inline constexpr uint32_t INTERRUPT_PARAMS = 3;
// GPIO look-up table: 0..7 input selectors I0..I7 (an index into the signal
// table), then the program text, zero-terminated, in its own window.
inline constexpr uint32_t LUT_BASE = KvDeviceReg::IO_BLOCKS_BASE + 0x200;
inline constexpr uint32_t LUT_SELECTORS = 8;
// GPIO function selections (since 1.4): 0..3 the function of GPIO outputs 0..3
// (0 or 1), 4..7 and 9..12 further selections (0..255) that programs keep at 0,
// 8 unused (reads 0, read-only).
inline constexpr uint32_t GPIO_FUNCTION_BASE = KvDeviceReg::IO_BLOCKS_BASE + 0x240;
inline constexpr uint32_t GPIO_FUNCTION_PARAMS = 13;
inline constexpr uint32_t GPIO_FUNCTION_UNUSED = 8;
inline constexpr uint32_t LUT_PROGRAM = KvDeviceReg::IO_BLOCKS_BASE + 0x400;
inline constexpr uint32_t LUT_PROGRAM_SIZE = 0x400;
// Signal table (read-only): count (32), then SIGNAL_NAME_SIZE bytes per signal,
// zero-terminated names; a selector's value is the signal's index.
inline constexpr uint32_t SIGNALS = KvDeviceReg::IO_BLOCKS_BASE + 0x800;
inline constexpr uint32_t SIGNAL_NAME_SIZE = 32;
inline constexpr uint32_t SIGNALS_MAX = (0x800 - 4) / SIGNAL_NAME_SIZE;

// The PLC interrupt message, a GVCP event-with-data command (0x00C2) sent to
// the message channel (bootstrap MCP/MCDA): one 16-byte event record with this
// event id and the device time in ms as its timestamp, then the status word.
inline constexpr uint16_t PLC_INTERRUPT_EVENT = 0x9001;
// Status word: bits 27..24 the PLC control bits that raised it, bits 23..16 the
// enable mask in force.
constexpr uint32_t PackInterruptStatus(uint32_t bits, uint32_t mask) {
    return ((bits & 0xF) << 24) | ((mask & 0xFF) << 16);
}
}  // namespace KvIoReg
