/*
 * Lists the movie compressors FFmpeg offers, preselects the current one, and enables the quality
 * field only for a compressor that uses it. Each list row is the index of its codec in m_Codecs,
 * since items are added in the same order, and GetChoice reads the choice back through that index.
 */
#include "KvVideoCodecDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

KvVideoCodecDialog::KvVideoCodecDialog(const KvVideoCodecChoice& current, QWidget* parent)
    : QDialog(parent), m_Codecs(KvAvailableVideoCodecs()) {
    setWindowTitle(tr("Video Codec Selection"));
    auto* layout = new QVBoxLayout(this);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(LIST_NAME);
    for (const KvVideoCodec& codec : m_Codecs) {
        // A throwaway compressor is used only to get the display name. For an encoder FFmpeg
        // lacks, the name is empty.
        KvVideoCompressor describe;
        describe.SetCodec({codec.m_sName});
        const QString text = QString::fromStdString(describe.GetCodecName()) +
                             (codec.m_bLossless ? tr(" - lossless") : QString());
        m_pList->addItem(text);
        // If the current codec is not listed, no row is selected, quality stays disabled and
        // GetChoice returns an empty choice.
        if (codec.m_sName == current.m_sCodec) {
            m_pList->setCurrentRow(m_pList->count() - 1);
        }
    }
    layout->addWidget(m_pList);
    auto* options = new QFormLayout;
    m_pQuality = new QSpinBox(this);
    m_pQuality->setObjectName(QUALITY_NAME);
    m_pQuality->setRange(1, 100);
    // setValue clamps the stored quality to 1..100.
    m_pQuality->setValue(static_cast<int>(current.m_nQuality));
    options->addRow(tr("&Quality"), m_pQuality);
    layout->addLayout(options);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] { UpdateQuality(); });
    UpdateQuality();
}

void KvVideoCodecDialog::UpdateQuality() {
    const int row = m_pList->currentRow();
    m_pQuality->setEnabled(row >= 0 && m_Codecs[static_cast<size_t>(row)].m_bHasQuality);
}

KvVideoCodecChoice KvVideoCodecDialog::GetChoice() const {
    const int row = m_pList->currentRow();
    if (row < 0) {
        // No row: no codec, and quality at its default of 75.
        return {};
    }
    return {m_Codecs[static_cast<size_t>(row)].m_sName, static_cast<uint32_t>(m_pQuality->value())};
}
