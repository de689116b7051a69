// The camera's own texts cut into what the information dialog and the defect
// map show.
#include <gtest/gtest.h>

#include "KovraCameraInfo.h"
#include "KovraDefectMap.h"

TEST(KovraCameraInfo, CutsTheRecordAndTheVersions) {
    const KovraCameraInfo info = KovraParseCameraInfo(
        "Varkel Inc\nModel #: VKR-T2-GE-1C\nASSY 402-T2-01-0001\nRev: A01\n"
        "Assembly Serial #: 202872\nDate of Manufacture: 11/05/24",
        "FPGA v2.05 CUST 0000\r\n\r\n:", "SW 3.12.0 BL 1.04 CUST 0017\r\n\r\n:", "VKR-T2-GE-1C");
    EXPECT_EQ(info.m_sAssembly, "ASSY 402-T2-01-0001");
    EXPECT_EQ(info.m_sRevision, "A01");
    EXPECT_EQ(info.m_sSerialNumber, "202872");
    EXPECT_EQ(info.m_sDate, "11/05/24");
    EXPECT_EQ(info.m_sFirmwareVersion, "v2.05");
    EXPECT_EQ(info.m_sFirmwareCustomer, "CUST 0000");
    EXPECT_EQ(info.m_sSoftwareVersion, "3.12.0");
    EXPECT_EQ(info.m_sBootLoaderVersion, "BL 1.04");
    EXPECT_EQ(info.m_sSoftwareCustomer, "CUST 0017");
    EXPECT_EQ(info.m_sModelName, "VKR-T2-GE-1C");
}

TEST(KovraCameraInfo, FixedFieldsAndMissingMarkers) {
    // The fields are cut at their widths: a longer serial shows its first six.
    KovraCameraInfo info = KovraParseCameraInfo(
        "ASSY 402-Q1-01-0001\nRev: A01\nAssembly Serial #: 00412345\nDate: 2024-11-05", "", "", "");
    EXPECT_EQ(info.m_sSerialNumber, "004123");
    EXPECT_EQ(info.m_sDate, "2024-11-");
    // Without the markers the pieces stay empty; a version line without a
    // customer part ends at its line end.
    info = KovraParseCameraInfo("Varkel Inc: no record", "FPGA v3.1\r\n:", "SW 4.0\r\n:", "");
    EXPECT_EQ(info.m_sAssembly, "");
    EXPECT_EQ(info.m_sRevision, "");
    EXPECT_EQ(info.m_sFirmwareVersion, "v3.1");
    EXPECT_EQ(info.m_sFirmwareCustomer, "");
    EXPECT_EQ(info.m_sSoftwareVersion, "4.0");
    EXPECT_EQ(info.m_sBootLoaderVersion, "");
    // A record cut short after its assembly.
    info = KovraParseCameraInfo("ASSY 40", "", "", "");
    EXPECT_EQ(info.m_sAssembly, "ASSY 40");
    EXPECT_EQ(info.m_sSerialNumber, "");
}

TEST(KovraDefectMap, TitleThenPixelsUpToTheFirstOtherLine) {
    const KovraDefectMap map = KovraParseDefectMap(
        "\r\n\r\nDefective Pixels Map\r\n1: X=17\tY=230\r\n2: X=1000\tY=1\r\n3: X=5\r\n"
        "4: X=6\tY=7\r\n");
    EXPECT_EQ(map.m_sTitle, "Defective Pixels Map");
    ASSERT_EQ(map.m_Pixels.size(), 2u);
    EXPECT_EQ(map.m_Pixels[0].m_sNumber, "1");
    EXPECT_EQ(map.m_Pixels[0].m_sColumn, "17");
    EXPECT_EQ(map.m_Pixels[0].m_sRow, "230");
    EXPECT_EQ(map.m_Pixels[1].m_sColumn, "1000");
    EXPECT_EQ(map.m_Pixels[1].m_sRow, "1");

    const struct {
        const char* m_pText;
        size_t m_nPixels;
    } cases[] = {
        {"", 0},
        {"Defective Pixels Map", 0},
        // The prompt ends the list.
        {"Map\r\n1: X=1\tY=2\r\n\r\n:", 1},
        // A last line without its line end may have been cut.
        {"Map\r\n1: X=1\tY=2\r\n2: X=3\tY=4", 1},
        {"Map\r\n1: X=1\tY=\r\n", 0},
        {"Map\r\nx: X=1\tY=2\r\n", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KovraParseDefectMap(c.m_pText).m_Pixels.size(), c.m_nPixels) << c.m_pText;
    }
}
