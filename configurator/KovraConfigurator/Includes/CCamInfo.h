#pragma once
// "Camera Information": the camera's model name, the assembly of its
// manufacturer data with revision, serial number and date, and its firmware,
// software and boot-loader versions. It shows; it edits nothing.

#include <QDialog>

#include "KovraCameraInfo.h"

class KvApp;

class CCamInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int ID_DIALOG = 3166;
    enum : int {
        ID_MODEL = 1600,
        ID_ASSEMBLY,
        ID_REVISION,
        ID_SERIAL_NUMBER,
        ID_DATE,
        ID_FIRMWARE,
        ID_FIRMWARE_CUSTOMER,
        ID_SOFTWARE,
        ID_BOOT_LOADER,
        ID_SOFTWARE_CUSTOMER,
    };

    CCamInfo(const KovraCameraInfo& info, QWidget* parent = nullptr);

    // The dialog for the application's camera, asked afresh, opened on the
    // main sheet; null when the camera is not one of the family.
    static CCamInfo* Open(KvApp& app);
};
