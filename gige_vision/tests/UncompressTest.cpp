// Unpacking GenICam files: the first entry of a ZIP archive and zlib streams,
// both from untrusted devices.
#include <gtest/gtest.h>
#include <zlib.h>

#include "GigEVisionTestCamera.h"
#include "KvGigEVisionDeviceImpl.h"

namespace {

// Built once, before the tests run, and shared by every test here.
const std::string kXml(SimGenICamXml());

std::string Zip(std::string_view content) {
    const auto packed = SimZipPack(
        "camera.xml", {reinterpret_cast<const uint8_t*>(content.data()), content.size()});
    return {packed.begin(), packed.end()};
}

// Writes v little-endian, least significant byte first: 0x578 becomes 78 05 00 00. b must already
// hold at least at + 4 bytes.
void PutLe32(std::string& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>(v >> (8 * i));
    }
}

// The same entry stored without packing.
std::string StoredZip(std::string_view content) {
    // Keeps the 30-byte local header and the 10 characters of "camera.xml", dropping the packed
    // data that follows.
    std::string zip = Zip(content).substr(0, 30 + 10);
    zip[8] = 0;  // method: stored
    // Offset 18 is the packed size, now the plain length; the size at offset 22 already holds that
    // length from the packed entry.
    PutLe32(zip, 18, static_cast<uint32_t>(content.size()));
    zip.append(content);
    return zip;
}

std::string Zlib(std::string_view content) {
    // compressBound gives a buffer large enough for any input; compress sets size to the bytes it
    // used, and the string is cut to that length.
    uLongf size = compressBound(content.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(content.data()), content.size());
    out.resize(size);
    return out;
}

}  // namespace

TEST(UncompressXML, ZipEntriesAndZlibStreamsUnpack) {
    std::string error;
    std::string zip = Zip(kXml);
    // On success the archive in the string is replaced by the entry's text.
    ASSERT_EQ(KvUncompressGenICamXML(zip, error), KvCode::OK) << error;
    EXPECT_EQ(zip, kXml);

    // A zlib stream's text ends at its first zero byte.
    std::string stream = Zlib(std::string("<x/>\0tail", 9));
    ASSERT_EQ(KvUncompressGenICamXML(stream, error), KvCode::OK);
    EXPECT_EQ(stream, "<x/>");
}

TEST(UncompressXML, DamagedOrUnexpectedArchivesAreRefused) {
    const std::string good = Zip(kXml);
    std::string zeroSizes = good;
    // In the header, offset 18 holds the packed size and offset 22 the unpacked size.
    PutLe32(zeroSizes, 18, 0);
    PutLe32(zeroSizes, 22, 0);
    std::string hugeClaim = good;
    PutLe32(hugeClaim, 22, 0xFFFFFFFF);
    std::string pastEnd = good;
    PutLe32(pastEnd, 18, 0x7FFFFFFF);
    std::string shortClaim = good;
    // One byte less than the real text, so unpacking yields more than the header announces.
    PutLe32(shortClaim, 22, static_cast<uint32_t>(kXml.size() - 1));
    std::string corrupt = good;
    // Bytes 40 to 59 are the start of the packed data, right after the 30-byte header and the
    // 10-byte name.
    for (size_t i = 40; i < 60; ++i) {
        corrupt[i] = '\x55';
    }
    struct Row {
        const char* m_pWhat;
        std::string m_sData;
        const char* m_pMessage;
    };
    const Row rows[] = {
        {"stored without packing", StoredZip(kXml), "Could not uncompress ZIP file!"},
        {"zero sizes in the header", zeroSizes, "Could not uncompress ZIP file!"},
        {"size beyond any GenICam file", hugeClaim, "Could not uncompress ZIP file!"},
        {"packed size beyond the data", pastEnd, "Could not uncompress ZIP file!"},
        {"unpacks to more than announced", shortClaim, "Could not uncompress ZIP file!"},
        {"damaged data", corrupt, "Could not uncompress ZIP file!"},
        {"header cut short", good.substr(0, 20), "Could not uncompress ZIP file!"},
        {"entry cut short", good.substr(0, good.size() / 2), "Could not uncompress ZIP file!"},
        {"neither ZIP nor zlib", "<?xml version=\"1.0\"?>", "Could not uncompress XML data!"},
        {"empty", "", "Could not uncompress XML data!"},
        {"zlib cut short", Zlib(kXml).substr(0, 100), "Could not uncompress XML data!"},
    };
    // Input taken as a ZIP archive fails with the ZIP text; the plain XML, the empty input and the
    // cut zlib stream fail with the XML text.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_pWhat);
        // A copy, because the call works in place; the last expectation shows that a refusal
        // leaves it untouched.
        std::string text = row.m_sData;
        std::string error;
        EXPECT_EQ(KvUncompressGenICamXML(text, error), KvCode::REFUSED);
        EXPECT_EQ(error, row.m_pMessage);
        EXPECT_EQ(text, row.m_sData) << "a refused file is left as it was";
    }
}
