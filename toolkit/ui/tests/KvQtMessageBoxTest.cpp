// The message-box service shows a real QMessageBox: the style's buttons,
// named by their answers, the default one, and the program's name as caption.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <thread>

#include "KvMessageBox.h"
#include "KvQtMessageBox.h"
#include "KvUiTest.h"

// Each case sets a style, the button to click, and the icon, buttons and default button the box
// must show.
TEST(KvQtMessageBox, ShowsTheStyleAndAnswersTheButtonClicked) {
    KvInstallQtMessageBox();
    struct Case {
        uint32_t m_nStyle;
        int m_nClick;
        QMessageBox::Icon m_eIcon;
        std::vector<int> m_Buttons;
        int m_nDefault;
    };
    const Case cases[] = {
        {KvMB::YESNOCANCEL | KvMB::ICONQUESTION,
         KvID::NO,
         QMessageBox::Question,
         {KvID::YES, KvID::NO, KvID::CANCEL},
         KvID::YES},
        {KvMB::OKCANCEL | KvMB::DEFBUTTON2,
         KvID::OK,
         QMessageBox::NoIcon,
         {KvID::OK, KvID::CANCEL},
         KvID::CANCEL},
        {KvMB::OK | KvMB::ICONERROR, KvID::OK, QMessageBox::Critical, {KvID::OK}, KvID::OK},
    };
    for (const Case& c : cases) {
        QString caption, text;
        std::vector<int> buttons;
        int defaultButton = 0;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Armed before KvMessageBox, which blocks in the modal box until the callback clicks.
        KvWhenModal([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // Buttons are found by answer id; a missing one is not recorded, so extra or absent
            // buttons show up in the comparison.
            for (const int id : {KvID::OK, KvID::CANCEL, KvID::YES, KvID::NO}) {
                if (KvFindControl<QPushButton>(box, id)) {
                    buttons.push_back(id);
                }
            }
            if (const QPushButton* button = box->defaultButton()) {
                // Control object names are "ctl" followed by the id, so dropping three characters
                // leaves the id.
                defaultButton = button->objectName().mid(3).toInt();
            }
            KvClick(box, c.m_nClick);
        });
        // No caption is passed, so the caption must fall back to the application's name.
        EXPECT_EQ(KvMessageBox("Disconnect?", {}, c.m_nStyle), c.m_nClick);
        EXPECT_EQ(caption, QApplication::applicationName());
        EXPECT_EQ(text, "Disconnect?");
        EXPECT_EQ(icon, c.m_eIcon);
        // Sorted because the style decides the order the buttons are laid out in.
        std::sort(buttons.begin(), buttons.end());
        std::vector<int> expected = c.m_Buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(buttons, expected);
        EXPECT_EQ(defaultButton, c.m_nDefault);
    }

    // A box asked for by a worker thread shows on the user interface's thread.
    KvWhenModal([](QDialog* box) { KvClick(box, KvID::YES); });
    int answer = 0;
    // answer stays 0 until the box returns, so the main thread pumps events until then, letting
    // the box open on its thread, and joins afterwards.
    std::thread worker([&] { answer = KvMessageBox("From a worker", "Caption", KvMB::YESNO); });
    EXPECT_TRUE(KvPumpUntil([&] { return answer != 0; }));
    worker.join();
    EXPECT_EQ(answer, KvID::YES);
    // Clears the handler so later tests do not get Qt boxes.
    KvSetMessageBoxHandler({});
}
