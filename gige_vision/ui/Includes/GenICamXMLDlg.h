#pragma once
// "GenICam XML selection": where a device whose XML source is "interactive"
// takes its GenICam file from: one of the device's two URLs, the GenICam
// repository (vendor and model) or a file on disk. OK checks the choice,
// sets it as the device's "GenICam XML Source" and closes the dialog.
//
// Controls (object names "ctl" and the number): 1000 the source group;
// radio buttons 1001 first URL, 1005 second URL, 1009 repository, 1014
// file; 1002/1003 and 1006/1007 the URL labels and read-only edits,
// 1010/1011 vendor, 1012/1013 model, 1015/1016 the read-only file name and
// 1017 "..."; 1 OK and 2 Cancel.

#include <QDialog>

class KvGigEVisionDevice;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

class GenICamXMLDlg : public QDialog {
    Q_OBJECT
public:
    enum Control {
        SOURCE_GROUP = 1000,
        FIRST_URL_RADIO = 1001,
        FIRST_URL_LABEL = 1002,
        FIRST_URL = 1003,
        SECOND_URL_RADIO = 1005,
        SECOND_URL_LABEL = 1006,
        SECOND_URL = 1007,
        REPOSITORY_RADIO = 1009,
        VENDOR_LABEL = 1010,
        VENDOR = 1011,
        MODEL_LABEL = 1012,
        MODEL = 1013,
        FILE_RADIO = 1014,
        FILENAME_LABEL = 1015,
        FILENAME = 1016,
        BROWSE = 1017,
        OK = 1,
        CANCEL = 2,
    };
    static constexpr const char* TITLE = "GenICam XML selection";

    // The URLs are those the device's connection read from the camera.
    explicit GenICamXMLDlg(KvGigEVisionDevice& device, QWidget* parent = nullptr);

    // OK: refuses an incomplete choice with a message and stays open.
    void accept() override;

private:
    enum Source { FIRST, SECOND, REPOSITORY, FILE };
    void UpdateEnabling();
    void ChooseFile();
    // An empty edit: the message, the focus on the edit, false.
    bool Require(QLineEdit* edit, const char* message);

    KvGigEVisionDevice& m_rDevice;
    QButtonGroup* m_pSources;
    QLineEdit* m_pFirstUrl;
    QLineEdit* m_pSecondUrl;
    QLineEdit* m_pVendor;
    QLineEdit* m_pModel;
    QLineEdit* m_pFilename;
    QPushButton* m_pBrowse;
    QLabel* m_pFirstUrlLabel;
    QLabel* m_pSecondUrlLabel;
    QLabel* m_pVendorLabel;
    QLabel* m_pModelLabel;
    QLabel* m_pFilenameLabel;
};
