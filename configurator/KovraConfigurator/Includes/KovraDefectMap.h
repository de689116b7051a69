#pragma once
// The camera's list of defective pixels, as its answer to "dpm" gives it: a
// title line, then one line per pixel, "N: X=COLUMN<tab>Y=ROW".

#include <string>
#include <string_view>
#include <vector>

struct KovraDefectivePixel {
    std::string m_sNumber;
    std::string m_sColumn;
    std::string m_sRow;
};

struct KovraDefectMap {
    std::string m_sTitle;
    std::vector<KovraDefectivePixel> m_Pixels;
};

// Leading line ends are skipped; the first line is the title. The pixels
// follow until the first line that is not a pixel line (the prompt, a
// message, a line cut short).
KovraDefectMap KovraParseDefectMap(std::string_view text);
