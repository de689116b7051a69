// The SAA711x camera in configuration files: every channel's settings inside
// the element "video_decoder_saa" of the camera's section,
//   <channel id="1"><setting name="brightness">140</setting>...</channel>
// Loading checks every value first, so a refused one changes nothing.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "KvVideoDecoderSAA.h"
#include "KvVideoDecoderSAARecord.h"

namespace {

constexpr const char* SOURCE_FILE = "KvVideoDecoderSAA";
constexpr const char* ELEMENT = "video_decoder_saa";

// A value already accepted by a check-only call, waiting for the apply pass. It points into
// m_Channels, which is not resized during a load.
struct Loaded {
    KvVideoSettingsSAA* m_pChannel;
    KvString m_sName;
    int64_t m_nValue;
};

}  // namespace

// Saves the base section first, then replaces this element. PushLocation and PopLocation return
// the document to where it stood.
KvResult KvVideoDecoderSAA::InternalSave(KvXMLDocument& doc) const {
    auto& self = const_cast<KvVideoDecoderSAA&>(*this);  // for the error record only
    if (const KvResult r = KvCameraInterface::InternalSave(doc); r != KvCode::OK) {
        return r;
    }
    KvString existing;
    // An existing element is deleted first so that repeated saves do not stack copies.
    if (doc.GetValue(ELEMENT, existing) == KvCode::OK && doc.DeleteElement(ELEMENT) != KvCode::OK) {
        return self.SetErrorInfo(doc);
    }
    doc.PushLocation();
    if (doc.CreateElement(ELEMENT) != KvCode::OK) {
        doc.PopLocation();
        return self.SetErrorInfo(doc);
    }
    KvResult result = KvCode::OK;
    for (const auto& channel : m_pSettings->m_Channels) {
        if (result == KvCode::OK &&
            (doc.CreateElement("channel") != KvCode::OK ||
             doc.SetAttribute("id", KvString(std::to_string(channel->GetChannel()))) !=
                 KvCode::OK)) {
            result = self.SetErrorInfo(doc);
            break;
        }
        // Writes every name in the channel's map whose read succeeds, as a decimal value.
        for (const auto& [name, where] : channel->GetMap()) {
            int64_t value = 0;
            if (channel->GetParameter(KvString(name), value) != KvCode::OK) {
                continue;  // not a parameter of this module
            }
            if (doc.CreateElement("setting") != KvCode::OK ||
                doc.SetAttribute("name", KvString(name)) != KvCode::OK ||
                doc.SetValue(KvString(std::to_string(value))) != KvCode::OK) {
                result = self.SetErrorInfo(doc);
                break;
            }
            // Back from the setting to its channel element; the outer GoToParent returns to the
            // decoder element.
            doc.GoToParent();
        }
        doc.GoToParent();
    }
    doc.PopLocation();
    return result;
}

// Loads in two passes. Every value is first checked with check-only calls and collected, and
// values are applied only when none was refused.
KvResult KvVideoDecoderSAA::InternalLoad(KvXMLDocument& doc) {
    if (const KvResult r = KvCameraInterface::InternalLoad(doc); r != KvCode::OK) {
        return r;
    }
    doc.PushLocation();
    std::vector<Loaded> loaded;
    KvResult result = KvCode::OK;
    // A missing element gives MISSING_XML, and the channel loop is not entered.
    if (doc.GoToElement(ELEMENT) != KvCode::OK) {
        result = SetErrorInfo("No settings for the SAA711x decoders in XML", KvCode::MISSING_XML,
                              SOURCE_FILE, __LINE__);
    }
    for (KvResult c = result == KvCode::OK ? doc.GoToElement("channel") : KvCode::NOT_FOUND;
         c == KvCode::OK && result == KvCode::OK; c = doc.GoToNext("channel")) {
        KvString id;
        doc.GetAttribute("id", id);
        // The identifier is parsed as decimal; text that is not a number reads as 0 and lands on
        // channel 0.
        const auto n = static_cast<size_t>(std::strtoul(id.c_str_ascii(), nullptr, 10));
        if (n >= m_pSettings->m_Channels.size()) {
            continue;  // saved on a module with more channels
        }
        KvVideoSettingsSAA& channel = *m_pSettings->m_Channels[n];
        // A channel element with no settings is passed over.
        if (doc.GoToElement("setting") != KvCode::OK) {
            continue;
        }
        for (KvResult s = KvCode::OK; s == KvCode::OK && result == KvCode::OK;
             s = doc.GoToNext("setting")) {
            KvString name, text;
            doc.GetAttribute("name", name);
            doc.GetValue(text);
            char* end = nullptr;
            // Parsed like the string setter: base 0, empty or trailing text refused.
            const int64_t value = std::strtoll(text.c_str_ascii(), &end, 0);
            if (text.IsEmpty() || *end != '\0') {
                result = SetErrorInfo(
                    "\"" + text.str() + "\" is not a number for \"" + name.str() + "\"",
                    KvCode::WRONG_TYPE, SOURCE_FILE, __LINE__);
            } else if (channel.SetParameter(name, value, true) != KvCode::OK) {
                result = SetErrorInfo(channel);
            } else {
                loaded.push_back({&channel, name, value});
            }
        }
        doc.GoToParent();
    }
    doc.PopLocation();
    // The apply pass stops at the first failure, and values applied before it stay set.
    for (const Loaded& l : loaded) {
        if (result != KvCode::OK) {
            break;
        }
        if (l.m_pChannel->SetParameter(l.m_sName, l.m_nValue) != KvCode::OK) {
            result = SetErrorInfo(*l.m_pChannel);
        }
    }
    return result;
}
