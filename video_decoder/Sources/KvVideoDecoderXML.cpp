// The TVP5145 camera in configuration files: the element "video_decoder"
// inside the camera's section, one child per setting in parameter order.
#include <array>

#include "KvVideoDecoder.h"

namespace {

constexpr const char* SOURCE_FILE = "KvVideoDecoder";
constexpr const char* ELEMENT = "video_decoder";
constexpr std::array<const char*, 12> NAMES = {"video_source",
                                               "video_mode",
                                               "operating_mode",
                                               "color_killer",
                                               "color_killer_treshold",
                                               "luminance_filter",
                                               "trap_filter_select",
                                               "brightness",
                                               "color_saturation",
                                               "hue",
                                               "contrast",
                                               "auto_cropping"};

// Back where it started whatever happens between.
class Return {
public:
    explicit Return(KvXMLDocument& doc) : m_Doc(doc), m_bPushed(doc.PushLocation() == 0) {}
    ~Return() {
        if (m_bPushed) {
            m_Doc.PopLocation();
        }
    }
    Return(const Return&) = delete;
    Return& operator=(const Return&) = delete;

private:
    KvXMLDocument& m_Doc;
    bool m_bPushed;
};

}  // namespace

KvResult KvVideoDecoder::InternalSave(KvXMLDocument& doc) const {
    auto& self = const_cast<KvVideoDecoder&>(*this);  // for the error record only
    if (const KvResult r = KvCameraInterface::InternalSave(doc); r != KvCode::OK) {
        return r;
    }
    KvString existing;
    if (doc.GetValue(ELEMENT, existing) == KvCode::OK && doc.DeleteElement(ELEMENT) != KvCode::OK) {
        return self.SetErrorInfo("Could not delete current Video Decoder tag", doc.GetErrorInfo(),
                                 SOURCE_FILE, __LINE__);
    }
    if (doc.CreateElement(ELEMENT) != KvCode::OK) {
        return self.SetErrorInfo("Could not create Video Decoder tag", doc.GetErrorInfo(),
                                 SOURCE_FILE, __LINE__);
    }
    KvResult result = KvCode::OK;
    for (const char* name : NAMES) {
        KvString value;
        GetParameter(KvString(name), value);
        if (doc.CreateElement(KvString(name), value) != KvCode::OK) {
            result = self.SetErrorInfo(doc);
            break;
        }
    }
    doc.GoToParent();
    return result;
}

// The element's values through the settings' checks, only tried or set;
// the document goes back where it was.
KvResult KvVideoDecoder::LoadSettings(KvXMLDocument& doc, bool bCheckOnly) {
    Return back(doc);
    if (doc.GoToElement(ELEMENT) != KvCode::OK) {
        return SetErrorInfo("No settings for Video Decoder in XML", KvCode::MISSING_XML,
                            SOURCE_FILE, __LINE__);
    }
    for (const char* name : NAMES) {
        KvString value;
        if (doc.GetValue(KvString(name), value) != KvCode::OK) {
            return SetErrorInfo(doc);
        }
        if (const KvResult r = KvCameraInterface::SetParameter(KvString(name), value, bCheckOnly);
            r != KvCode::OK) {
            return r;
        }
    }
    return KvCode::OK;
}

// The decoder's element inside the camera's section, only tried: a section
// the camera does not find is the base's to report.
KvResult KvVideoDecoder::CheckSection(KvXMLDocument& doc) {
    if (!doc.IsLoaded()) {
        return KvCode::OK;
    }
    Return back(doc);
    const KvString section = GetRepositoryName();
    for (KvResult r = doc.GoToElement("repository"); r == KvCode::OK;
         r = doc.GoToNext("repository")) {
        KvString name;
        if (doc.GetAttribute("name", name) == KvCode::OK && name == section) {
            return LoadSettings(doc, true);
        }
    }
    return KvCode::OK;
}

KvResult KvVideoDecoder::LoadFromXML(KvXMLDocument& doc) {
    if (const KvResult r = CheckSection(doc); r != KvCode::OK) {
        return r;
    }
    return KvCameraInterface::LoadFromXML(doc);
}

KvResult KvVideoDecoder::InternalLoad(KvXMLDocument& doc) {
    if (const KvResult r = KvCameraInterface::InternalLoad(doc); r != KvCode::OK) {
        return r;
    }
    // The registers follow with the next update.
    return LoadSettings(doc, false);
}
