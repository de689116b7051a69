/*
 * Holds the name-and-offset tables that the Device Status Dump walks, one static array per group,
 * and hands each one out as a read-only span. The main, statistics and diagnostic tables hold byte
 * offsets that are read as adapter memory words. The PHY table holds register numbers that are
 * read over MDI. KvIsNeverRead marks rows of the main table by position, not by name, so it must
 * change whenever that table's order does.
 */
#include "KvAdapterRegisterTables.h"

namespace {

// Printed in this order, which is not sorted by offset: PBA at 0x1000 sits before ICR at 0xC0.
// Rows 12, 13 and 15 are ICR, ICS and IMC, the rows KvIsNeverRead names.
const KvAdapterRegister REGISTERS[] = {
    {"CTRL", 0x0},      {"STATUS", 0x8},    {"EECD", 0x10},    {"CTRL EXT", 0x18},
    {"MDIC", 0x20},     {"FCAL", 0x28},     {"FCAH", 0x2C},    {"FCT", 0x30},
    {"FCTTV", 0x170},   {"TXCW", 0x178},    {"RXCW", 0x180},   {"PBA", 0x1000},
    {"ICR", 0xC0},      {"ICS", 0xC8},      {"IMS", 0xD0},     {"IMC", 0xD8},
    {"RCTL", 0x100},    {"FCTRL", 0x2160},  {"FCRTH", 0x2168}, {"RDBAL", 0x2800},
    {"RDBAH", 0x2804},  {"RDLEN", 0x2808},  {"RDH", 0x2810},   {"RDT", 0x2818},
    {"RDTR", 0x2820},   {"RXDCTL", 0x2828}, {"TCTL", 0x400},   {"TIPG", 0x410},
    {"AIT", 0x458},     {"TXDMAC", 0x3000}, {"TDBAL", 0x3800}, {"TDBAH", 0x3804},
    {"TDLEN", 0x3808},  {"TDH", 0x3810},    {"TDT", 0x3818},   {"TIDV", 0x3820},
    {"TXDCTL", 0x3828}, {"TSPMT", 0x3830},  {"MTA", 0x5200},   {"RAL", 0x5400},
    {"RAH", 0x5404},    {"WUC", 0x5800},    {"WUFC", 0x5808},  {"WUS", 0x5810},
    {"IPAV", 0x5838},   {"IPAT", 0x5840},   {"WUPL", 0x5900},  {"WUPM", 0x5A00},
    {"FFLT", 0x5F00},   {"FFMT", 0x9000},   {"FFVT", 0x9800},
};

// Offsets run from 0x4000 to 0x40FC in 4-byte words, but not every word is listed (0x4024 and
// 0x402C are absent), so the dump shows only these counters.
const KvAdapterRegister STATISTICS[] = {
    {"CRCERRS", 0x4000}, {"ALGNERRC", 0x4004}, {"SYMERRS", 0x4008}, {"RXERRC", 0x400C},
    {"MPC", 0x4010},     {"SCC", 0x4014},      {"ECOL", 0x4018},    {"MCC", 0x401C},
    {"LATECOL", 0x4020}, {"COLC", 0x4028},     {"DC", 0x4030},      {"TNCRS", 0x4034},
    {"SEC", 0x4038},     {"CEXTERR", 0x403C},  {"RLEC", 0x4040},    {"XONRXC", 0x4048},
    {"XONTXC", 0x404C},  {"XOFFRXC", 0x4050},  {"XOFFTXC", 0x4054}, {"FCRUC", 0x4058},
    {"PRC64", 0x405C},   {"PRC127", 0x4060},   {"PRC255", 0x4064},  {"PRC511", 0x4068},
    {"PRC1023", 0x406C}, {"PRC1522", 0x4070},  {"GPRC", 0x4074},    {"BPRC", 0x4078},
    {"MPRC", 0x407C},    {"GPTC", 0x4080},     {"GORCL", 0x4088},   {"GORCH", 0x408C},
    {"GOTCL", 0x4090},   {"GOTCH", 0x4094},    {"RNBC", 0x40A0},    {"RUC", 0x40A4},
    {"RFC", 0x40A8},     {"ROC", 0x40AC},      {"RJC", 0x40B0},     {"TORL", 0x40C0},
    {"TORH", 0x40C4},    {"TOTL", 0x40C8},     {"TOTH", 0x40CC},    {"TPR", 0x40D0},
    {"TPT", 0x40D4},     {"PTC64", 0x40D8},    {"PTC127", 0x40DC},  {"PTC255", 0x40E0},
    {"PTC511", 0x40E4},  {"PTC1023", 0x40E8},  {"PTC1522", 0x40EC}, {"MPTC", 0x40F0},
    {"BPTC", 0x40F4},    {"TSCTC", 0x40F8},    {"TSCTFC", 0x40FC},
};

const KvAdapterRegister DIAGNOSTIC[] = {
    {"RDFH", 0x2410},  {"RDFT", 0x2418},  {"RDFHS", 0x2420}, {"RDFTS", 0x2428},
    {"RDFPC", 0x2430}, {"TDFH", 0x3410},  {"TDFT", 0x3418},  {"TDFHS", 0x3420},
    {"TDFTS", 0x3428}, {"TDFPC", 0x3430}, {"PBM", 0x10000},
};

// Offsets here are PHY register numbers, not byte offsets: the dump passes each one as the address
// of an MDI read and prints it in decimal, e.g. "MDI 15" for EPSTATUS.
const KvAdapterRegister PHY_REGISTERS[] = {
    {"PCTRL", 0},    {"PSTATUS", 1},   {"PID", 2},    {"EPID", 3},    {"ANA", 4},
    {"LPA", 5},      {"ANE", 6},       {"NPT", 7},    {"LPN", 8},     {"GCON", 9},
    {"GSTATUS", 10}, {"EPSTATUS", 15}, {"PSCON", 16}, {"PSSTAT", 17}, {"PINTE", 18},
    {"PINTS", 19},   {"EPSCON", 20},   {"PREC", 21},  {"PGSTAT", 23}, {"PLED", 24},
    {"EPSSTAT", 27},
};

}  // namespace

// The span views a static array, so it stays valid for the whole run; the same holds for the other
// three getters.
std::span<const KvAdapterRegister> KvAdapterRegisters() {
    return REGISTERS;
}

// Tested against row positions in whatever table the caller walks. Only the main-register dump
// asks, so with the current order it skips ICR (12), ICS (13) and IMC (15).
bool KvIsNeverRead(size_t registerRow) {
    return registerRow == 12 || registerRow == 13 || registerRow == 15;
}

std::span<const KvAdapterRegister> KvAdapterStatistics() {
    return STATISTICS;
}

std::span<const KvAdapterRegister> KvAdapterDiagnostic() {
    return DIAGNOSTIC;
}

std::span<const KvAdapterRegister> KvAdapterPhyRegisters() {
    return PHY_REGISTERS;
}
