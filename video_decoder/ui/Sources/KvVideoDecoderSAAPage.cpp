// The SAA711x camera's page: one channel's input and picture, its automatic
// input switching and the camera's immediate modification.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include "KvVideoDecoderPages.h"
#include "KvVideoDecoderSAA.h"

namespace {

// Sets no value; Load fills the boxes once the channel is chosen.
QSpinBox* Number(const char* name, int min, int max) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(min, max);
    return box;
}

// The result of GetParameter is not checked, so a value it leaves untouched reads as 0.
int64_t Value(KvVideoDecoderSAA& camera, const char* name) {
    int64_t value = 0;
    camera.GetParameter(KvString(name), value);
    return value;
}

}  // namespace

KvVideoDecoderSAAPage::KvVideoDecoderSAAPage(KvVideoDecoderSAA& camera, QWidget* parent)
    : QWidget(parent), m_Camera(camera) {
    setObjectName("KvVideoDecoderSAAPage");
    m_pChannel = new QComboBox;
    m_pChannel->setObjectName("current_channel");
    // There is one entry per channel, so an entry's position is the channel id passed to
    // KvChannel.
    for (uint16_t c = 0; c < camera.GetChannelCount(); ++c) {
        m_pChannel->addItem(QString("Channel %1").arg(c));
    }
    m_pSource = new QComboBox;
    m_pSource->setObjectName("video_source");
    const KvVideoDecoderInputList& inputs = camera.GetInputList();
    for (size_t i = 0; i < inputs.GetInputCount(); ++i) {
        m_pSource->addItem(QString::fromStdString(inputs.GetInputName(i).str()));
    }
    m_pBrightness = Number("brightness", 0, 255);
    m_pContrast = Number("contrast", 0, 127);
    m_pSaturation = Number("saturation", 0, 127);
    m_pHue = Number("hue", -128, 127);
    m_pImmediate = new QCheckBox("Apply each change at once");
    m_pImmediate->setObjectName("immediate_modification");

    auto* switching = new QGroupBox("Switch to these inputs when the chosen one has no video");
    switching->setObjectName("auto_input_switching");
    // When the camera does not switch inputs itself, the switching boxes are shown but disabled,
    // and Apply skips them.
    switching->setEnabled(camera.SwitchesInputsItself());
    auto* switchingLayout = new QVBoxLayout(switching);
    for (size_t i = 0; i < inputs.GetInputCount(); ++i) {
        auto* box = new QCheckBox(QString::fromStdString(inputs.GetInputName(i).str()));
        // Box i stands for the input at position i of the input list, which is the same index Load
        // and Apply pass to the camera.
        box->setObjectName(QString("auto_switch_%1").arg(i));
        switchingLayout->addWidget(box);
        m_SwitchInputs.push_back(box);
    }

    auto* form = new QFormLayout;
    form->addRow("Channel", m_pChannel);
    form->addRow("Video Source", m_pSource);
    form->addRow("Brightness", m_pBrightness);
    form->addRow("Contrast", m_pContrast);
    form->addRow("Saturation", m_pSaturation);
    form->addRow("Hue", m_pHue);
    form->addRow(m_pImmediate);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(switching);

    // The channel is chosen before the signal is connected, so this first choice does not call
    // SetCurrentChannel.
    m_pChannel->setCurrentIndex(static_cast<int>(camera.GetCurrentChannel().GetId()));
    Load();
    // The chosen channel is made current first because the named parameters Load reads belong to
    // the current channel; if the camera refuses, the boxes keep the previous values.
    connect(m_pChannel, &QComboBox::currentIndexChanged, this, [this](int channel) {
        if (m_Camera.SetCurrentChannel(KvChannel(static_cast<uint32_t>(channel))) == KvCode::OK) {
            Load();
        }
    });
}

void KvVideoDecoderSAAPage::Load() {
    m_pSource->setCurrentIndex(static_cast<int>(Value(m_Camera, "video_source")));
    m_pBrightness->setValue(static_cast<int>(Value(m_Camera, "brightness")));
    m_pContrast->setValue(static_cast<int>(Value(m_Camera, "contrast")));
    m_pSaturation->setValue(static_cast<int>(Value(m_Camera, "saturation")));
    // Hue is stored as a byte and shown signed: 0xFE becomes -2.
    m_pHue->setValue(static_cast<int8_t>(Value(m_Camera, "hue")));
    m_pImmediate->setChecked(m_Camera.GetImmediateModification());
    for (size_t i = 0; i < m_SwitchInputs.size(); ++i) {
        bool on = false;
        m_Camera.IsAutoSwitchInput(static_cast<uint8_t>(i), on);
        m_SwitchInputs[i]->setChecked(on);
    }
}

KvResult KvVideoDecoderSAAPage::Apply() {
    // The shown channel becomes current first so that the named writes below land on it; immediate
    // modification is set whatever happened, and its result is not kept.
    KvResult r =
        m_Camera.SetCurrentChannel(KvChannel(static_cast<uint32_t>(m_pChannel->currentIndex())));
    m_Camera.SetImmediateModification(m_pImmediate->isChecked());
    const std::pair<const char*, int64_t> values[] = {
        {"video_source", m_pSource->currentIndex()},
        {"brightness", m_pBrightness->value()},
        {"contrast", m_pContrast->value()},
        {"saturation", m_pSaturation->value()},
        {"hue", static_cast<uint8_t>(m_pHue->value())},
    };
    // Writes go in the array's order and stop at the first refusal, whose result is returned; hue
    // goes out as a byte, so -2 is sent as 254.
    for (const auto& [name, value] : values) {
        if (r == KvCode::OK) {
            r = m_Camera.SetParameter(KvString(name), value);
        }
    }
    // Each box adds or removes its input, but only while everything has succeeded and the camera
    // switches inputs itself.
    for (size_t i = 0;
         i < m_SwitchInputs.size() && r == KvCode::OK && m_Camera.SwitchesInputsItself(); ++i) {
        const auto input = static_cast<uint8_t>(i);
        r = m_SwitchInputs[i]->isChecked() ? m_Camera.AddAutoSwitchInput(input)
                                           : m_Camera.RemoveAutoSwitchInput(input);
    }
    return r;
}
