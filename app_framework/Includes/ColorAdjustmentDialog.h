#pragma once
// The colour adjustment dialog ("Color Adjustments", dialog 153), modeless,
// owned by the acquisition page: the red, green and blue gains and offsets
// of the device set, and a white-balance analysis of the newest frame of
// channel 0 that suggests gains.
//
// Control ids (object names "ctlN") and texts:
//   gains 1116 red, 1118 green, 1119 blue (0.0001 to 1000000);
//   offsets 1120 red, 1122 green, 1123 blue (0 to 65535);
//   1121 "A&pply", 1124 "&Reset"; in the group "White Balancing (Must be in
//   continuous grabbing)": 1108 "Anal&yze", 1111 the result, 1112 "&Apply
//   results"; 1 OK and 2 Cancel.
// OK, Cancel and the close box end it (Ended); the page then lets it go.

#include <QDialog>
#include <cstdint>

#include "KvAcquisitionPage.h"

class KvImageBuffer;
class QLabel;
class QLineEdit;

class ColorAdjustmentDialog : public QDialog {
    Q_OBJECT
public:
    enum Id {
        ID_RED_GAIN = 1116,
        ID_GREEN_GAIN = 1118,
        ID_BLUE_GAIN = 1119,
        ID_RED_OFFSET = 1120,
        ID_GREEN_OFFSET = 1122,
        ID_BLUE_OFFSET = 1123,
        ID_APPLY = 1121,
        ID_RESET = 1124,
        ID_ANALYZE = 1108,
        ID_RESULT = 1111,
        ID_APPLY_RESULTS = 1112,
        ID_OK = 1,
        ID_CANCEL = 2,
    };

    // queue: channel 0's; flags: the conversion flags of the frames.
    ColorAdjustmentDialog(KvAcquisitionPage& page, KvImageBuffer& queue, uint32_t flags,
                          const KvColourSettings& colour);

    // The gains the last analysis suggested (1.0 before any).
    const double* SuggestedGains() const { return m_dSuggested; }

    void accept() override;
    void reject() override;

signals:
    void Ended();

private:
    KvApp& App() const { return m_Page.App(); }
    void ShowColour(const KvColourSettings& colour);
    // The six fields as settings; false (and the field's range said) when one
    // is not a number in its range.
    bool ReadFields(KvColourSettings& colour);
    bool Apply();
    void Reset();
    void Analyze();
    void ApplyResults();
    // The newest frame of channel 0 converted to RGB 24: the red, green and
    // blue means. The text to show when there is none.
    bool MeasureNewestFrame(double means[3], QString& failure);

    KvAcquisitionPage& m_Page;
    KvImageBuffer& m_Queue;
    uint32_t m_nFlags;
    double m_dSuggested[3] = {1.0, 1.0, 1.0};
    QLineEdit* m_pGains[3];
    QLineEdit* m_pOffsets[3];
    QLabel* m_pResult;
};
