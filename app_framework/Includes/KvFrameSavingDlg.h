#pragma once
// The Image Saving page: saves the frames of the acquisition page's data
// channel as TIFF, raw or bitmap files, or as one AVI movie, a fixed number
// of them or until stopped. Where the program asks for it
// (KvFrameSavingOptions) the first format lists the frames' image ids in a
// text file instead of writing TIFF files. The page only chooses and checks; the saving
// machinery below it (app_framework/saving) writes, on its own thread.

#include <array>
#include <memory>
#include <string>

#include "KvAppPage.h"
#include "KvSavingFormat.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QGroupBox;
class KvImageIdList;
class KvVideoCompressor;
class SavingThread;

class KvFrameSavingDlg : public KvAppPage {
    Q_OBJECT
public:
    static constexpr int ID_NUMBER_LABEL = 1013;
    static constexpr int ID_NUMBER = 1033;
    static constexpr int ID_NUMBER_SPIN = 1034;
    static constexpr int ID_START = 1035;
    static constexpr int ID_STOP = 1036;
    static constexpr int ID_PROGRESS = 1041;
    static constexpr int ID_LOCATION_LABEL = 1199;
    static constexpr int ID_LOCATION = 1200;
    static constexpr int ID_BROWSE = 1201;
    static constexpr int ID_CODEC_LABEL = 1202;
    static constexpr int ID_CODEC = 1203;
    static constexpr int ID_CODEC_BUTTON = 1205;
    static constexpr int ID_CONTINUOUS = 1209;
    static constexpr int ID_FIXED = 1210;
    static constexpr int ID_TIFF = 1211;
    static constexpr int ID_RAW = 1212;
    static constexpr int ID_BMP = 1213;
    static constexpr int ID_MOVIE = 1214;
    static constexpr int ID_RIGHT_PAD = 1216;
    static constexpr int ID_LEFT_PAD = 1217;
    static constexpr int ID_PADDING_GROUP = 1233;

    explicit KvFrameSavingDlg(KvApp& app);
    // Stops a run and writes the page's settings back.
    ~KvFrameSavingDlg() override;

    // The format whose radio is checked.
    KvSavingFormat GetFormat() const;

    bool IsSaving() const { return m_pThread != nullptr; }

private:
    struct FormatEntry {
        std::string m_sLocation;
        std::string m_sCodecName;  // the movie's
        std::unique_ptr<KvVideoCompressor>
            m_pCompressor;  // the movie's, from the first codec choice
    };

    // The index of the checked format radio (and of its entry).
    size_t CheckedIndex() const;
    void BuildControls();
    void UpdateControls();
    void ShowFormat();
    void OnNumberEdited(const QString& text);
    void OnBrowse();
    void OnChooseCodec();
    void OnStart();
    void OnStop();
    // Checks and prepares a run; false (after its message) when it cannot start.
    bool CheckRun(uint64_t pixelType, uint32_t width, uint32_t height, double frameRate);
    void Warn(const std::string& text, const char* caption) const;

    std::array<FormatEntry, 4> m_Entries;
    std::unique_ptr<SavingThread> m_pThread;
    // The list of an image-id run, open from its start to its end.
    std::unique_ptr<KvImageIdList> m_pIdList;
    const bool m_bImageIdList;
    uint32_t m_nImgCount = 10;
    bool m_bIsFixed = true;
    bool m_bRightPad = true;

    QRadioButton* m_pContinuous = nullptr;
    QRadioButton* m_pFixed = nullptr;
    QLabel* m_pNumberLabel = nullptr;
    QLineEdit* m_pNumber = nullptr;
    QSpinBox* m_pSpin = nullptr;
    std::array<QRadioButton*, 4> m_pFormats{};
    QLabel* m_pCodecLabel = nullptr;
    QLineEdit* m_pCodec = nullptr;
    QPushButton* m_pCodecButton = nullptr;
    QLineEdit* m_pLocation = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QGroupBox* m_pPadding = nullptr;
    QRadioButton* m_pRightPad = nullptr;
    QRadioButton* m_pLeftPad = nullptr;
};
