// Tessary chooses the camera of any camera module the registry loads: the
// Kovra models, another module's Camera Link camera, and the cameras behind
// the video decoder chips, against kvsim's ZE Redeze. Addresses 127.0.163.11
// to .19.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QListWidget>

#include "KvCameraInterface.h"
#include "KvCameraRegistry.h"
#include "KvCameraSelectionDialog.h"
#include "SimKvsim.h"
#include "TessaryFixture.h"

using D = KvDeviceDlg;

namespace {

class TessaryCameraChoice : public TessaryFixture {
protected:
    TessaryCameraChoice() {
        // The test module lives outside the camera-module folder so that no
        // program finds it by itself; here it joins the modules found there.
        KvCameraRegistry registry;
        KvCameraRegistry::LoadModules(
            KvString(QFileInfo(KV_TEST_CAMERA_MODULE).absolutePath().toStdString()));
        Store("ShowTips", 1);
    }

    // Select: the camera list as offered, and the entry chosen in it (none:
    // cancelled).
    QStringList SelectCamera(const QString& choose) {
        QStringList offered;
        KvWhenModal([&offered, choose](QDialog* dialog) {
            auto* list = KvFindControl<QListWidget>(dialog, KvCameraSelectionDialog::ID_LIST);
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i) {
                offered << list->item(i)->text();
                if (list->item(i)->text().startsWith(choose + " (")) {
                    list->setCurrentRow(i);
                }
            }
            choose.isEmpty() ? dialog->reject() : dialog->accept();
        });
        EXPECT_TRUE(KvClick(m_pPage, D::ID_SELECT));
        return offered;
    }

    // Connects and says which camera the device set holds.
    QString ConnectedCamera() {
        EXPECT_TRUE(KvClick(m_pPage, D::ID_CONNECT));
        DeviceSet* set = m_pApp->GetDeviceSet();
        if (!set || !set->camera()) {
            ADD_FAILURE() << "no camera: " << LastText();
            return {};
        }
        KvString name;
        set->camera()->GetParameter(KvCameraParam::CAMERA_NAME, name);
        return QString::fromStdString(name.str());
    }
};

}  // namespace

TEST_F(TessaryCameraChoice, BehindAKovraCameraEveryCameraLinkModelIsOffered) {
    SimKvsim sim("127.0.163.11", {"--model", "VKR-T1"});
    StartApp();
    Detect("127.0.163.11");
    EXPECT_EQ(Field(D::ID_CAMERA_TYPE), "VKR-T1") << "asked over the camera's console";

    const QStringList offered = SelectCamera("KVT-CL1");
    for (const char* model : {"VKR-Q1", "VKR-Q2", "VKR-R1", "VKR-R2", "VKR-R3", "VKR-R4", "VKR-S1",
                              "VKR-S2", "VKR-T1", "VKR-T2"}) {
        EXPECT_EQ(offered.filter(QStringLiteral("%1 (Varkel Inc)").arg(model)).size(), 1)
            << model << " in " << offered.join('|').toStdString();
    }
    EXPECT_EQ(offered.filter("KVT-CL1 (Kovra Test Works)").size(), 1);
    EXPECT_TRUE(offered.filter("Video Decoder").isEmpty()) << "other capture modules' cameras";
    EXPECT_EQ(Field(D::ID_CAMERA_TYPE), "KVT-CL1");
    EXPECT_EQ(ConnectedCamera(), "KVT-CL1");
}

TEST_F(TessaryCameraChoice, TheDecoderModulesCamerasAreFoundOrOfferedByTheirChip) {
    const struct {
        const char* m_pAddress;
        const char* m_pChip;
        // After Detect: the one camera of the chip, or empty when the chip has
        // several and Select offers them.
        QString m_sFound;
        QStringList m_Offered;
        QString m_sChosen;
    } cases[] = {
        {"127.0.163.12", "saa7113", "Video Decoder - SAA 7113", {}, {}},
        {"127.0.163.13",
         "saa7115",
         "",
         {"Video Decoder - SAA 7115 (Varkel Inc)",
          "Video Decoder - SAA 7115 - B/W Progressive (Varkel Inc)"},
         "Video Decoder - SAA 7115"},
        {"127.0.163.14",
         "saa7115-bw",
         "",
         {"Video Decoder - SAA 7115 (Varkel Inc)",
          "Video Decoder - SAA 7115 - B/W Progressive (Varkel Inc)"},
         "Video Decoder - SAA 7115 - B/W Progressive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pChip);
        SimKvsim sim(c.m_pAddress, {"--decoder", c.m_pChip});
        StartApp();
        Detect(c.m_pAddress);
        EXPECT_EQ(Field(D::ID_CAMERA_TYPE), c.m_sFound);
        QString expected = c.m_sFound;
        if (c.m_sFound.isEmpty()) {
            EXPECT_EQ(SelectCamera(c.m_sChosen), c.m_Offered);
            expected = c.m_sChosen;
        }
        EXPECT_EQ(ConnectedCamera(), expected);
        m_pPage->Disconnect(false);
        EndApp();
    }
}
