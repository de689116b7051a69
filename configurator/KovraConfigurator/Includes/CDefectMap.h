#pragma once
// The camera's defective pixels: its own title, then one row per pixel with
// its number, column and row, as the camera measured them.

#include <QDialog>

#include "KovraDefectMap.h"

class KvApp;
class QTreeWidget;

class CDefectMap : public QDialog {
    Q_OBJECT
public:
    static constexpr int ID_LIST = 1610;

    CDefectMap(const KovraDefectMap& map, QWidget* parent = nullptr);

    // The list of the application's camera, asked afresh ("dpm"), opened
    // over the parent; null when the camera is not one of the family.
    static CDefectMap* Open(KvApp& app, QWidget* parent);

private:
    QTreeWidget* m_pList = nullptr;
};
