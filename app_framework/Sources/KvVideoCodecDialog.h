#pragma once
// "Video Codec Selection": the compressors a movie can be written with, and
// the quality of those that have one.

#include <QDialog>

#include "KvVideoCompressor.h"

class QListWidget;
class QSpinBox;

class KvVideoCodecDialog : public QDialog {
    Q_OBJECT
public:
    // Object names of the list and the quality field, for tests.
    static constexpr const char* LIST_NAME = "codecList";
    static constexpr const char* QUALITY_NAME = "codecQuality";

    KvVideoCodecDialog(const KvVideoCodecChoice& current, QWidget* parent);
    KvVideoCodecChoice GetChoice() const;

private:
    void UpdateQuality();

    std::vector<KvVideoCodec> m_Codecs;
    QListWidget* m_pList;
    QSpinBox* m_pQuality;
};
