#pragma once
// The file dialog of the configuration commands: the standard dialog for XML
// configuration files with the check box "Ignore connectivity information"
// (control 1001) and, when saving, "Save adapter as index" (control 1000)
// below the file type. Saving over an existing file asks first.

#include <QFileDialog>

class QCheckBox;

class KvFileDialog : public QFileDialog {
    Q_OBJECT
public:
    static constexpr int ID_SAVE_ADAPTER_AS_INDEX = 1000;
    static constexpr int ID_IGNORE_CONNECTIVITY = 1001;

    enum class Mode { Open, Save };
    // showAdapterBox: whether "Save adapter as index" is offered too (always
    // when saving).
    KvFileDialog(Mode mode, bool ignoreConnectivity, bool saveAdapterAsIndex, QWidget* parent,
                 bool showAdapterBox = false);

    QString GetPath() const;
    bool GetIgnoreConnectivity() const;
    bool GetSaveAdapterAsIndex() const;

public slots:
    void accept() override;

private:
    Mode m_eMode;
    QCheckBox* m_pIgnoreConnectivity;
    QCheckBox* m_pSaveAdapterAsIndex = nullptr;
};
