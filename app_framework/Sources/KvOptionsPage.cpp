// What the Options pages share, and the list of them a program's Options
// sheet is made of.
#include <QLineEdit>

#include "KvOptionsPages.h"
#include "KvOptionsRules.h"
#include "KvUiIds.h"

bool KvOptionsPage::Refuse(const KvString& message, int control) {
    m_App.Message(message, KvMB::OK | KvMB::ICONWARNING);
    if (QWidget* widget = KvFindControl(this, control)) {
        // A stored value the page refuses in a control the enabling rule
        // greys (the buffer ids while the simple manager is chosen) would
        // leave the sheet unable to end with OK: the control opens for
        // the correction.
        widget->setEnabled(true);
        widget->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->selectAll();
        }
    }
    return false;
}

bool KvOptionsPage::ReadNumber(int control, uint32_t& value) {
    const auto* edit = KvFindControl<QLineEdit>(this, control);
    if (!KvParseUnsigned(edit->text().toStdString(), value)) {
        return Refuse(KvNotANumberMessage(), control);
    }
    return true;
}

std::vector<KvOptionsPageFactory> KvOptionsPageList(const KvOptionsPagesStyle& style) {
    std::vector<KvOptionsPageFactory> pages{
        [](KvApp& app, KvAppSettings& edited) {
            return std::make_unique<KvConnectionOptionPage>(app, edited);
        },
        [style](KvApp& app, KvAppSettings& edited) {
            return std::make_unique<KvApplicationOptionsPage>(app, edited, style.m_bMediumModeBox);
        },
    };
    if (style.m_bMemoryPage) {
        pages.push_back([](KvApp& app, KvAppSettings& edited) {
            return std::make_unique<KvMemoryOptionsPage>(app, edited);
        });
    }
    pages.push_back([style](KvApp& app, KvAppSettings& edited) {
        // With the threshold the memory manager is the fixed simple one,
        // whatever its settings say.
        return style.m_bMemoryThreshold
                   ? std::make_unique<KvBufferOptionsPage>(app, edited, 1024, 1, true)
                   : std::make_unique<KvBufferOptionsPage>(app, edited, KvLargestQueueSize(edited));
    });
    pages.push_back([style](KvApp& app, KvAppSettings& edited) {
        return std::make_unique<KvDisplayOptionsPage>(app, edited, style.m_bVSync);
    });
    return pages;
}
