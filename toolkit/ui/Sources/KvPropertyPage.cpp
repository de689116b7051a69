/*
 * A page of a KvPropertySheet: it keeps its own modified flag, announces only real changes through
 * ModifiedChanged, and takes itself out of its sheet when destroyed.
 */
#include "KvPropertyPage.h"

#include "KvPropertySheet.h"

KvPropertyPage::KvPropertyPage(const QString& caption, QWidget* parent)
    : QWidget(parent), m_sCaption(caption) {}

KvPropertyPage::~KvPropertyPage() {
    if (m_pSheet) {
        m_pSheet->RemovePage(this);
    }
}

void KvPropertyPage::SetModified(bool modified) {
    if (m_bModified != modified) {
        m_bModified = modified;
        emit ModifiedChanged(modified);
    }
}

bool KvPropertyPage::OnApply() {
    SetModified(false);
    return true;
}
