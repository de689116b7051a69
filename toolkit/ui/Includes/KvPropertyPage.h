#pragma once
// One page of a property sheet (KvPropertySheet): a widget with a caption
// that the sheet asks before it shows the page, before it leaves it and when
// the user applies. The page is owned by whoever made it, never by the sheet,
// so that a program can take a page out of its sheet and put it back later.

#include <QWidget>

class KvPropertySheet;

class KvPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit KvPropertyPage(const QString& caption, QWidget* parent = nullptr);
    ~KvPropertyPage() override;

    QString GetCaption() const { return m_sCaption; }
    // The sheet that holds the page; null while it is in none.
    KvPropertySheet* GetSheet() const { return m_pSheet; }

    // A modified page makes the sheet offer Apply.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_bModified; }

    // Run once, before the page is first activated.
    virtual void OnInitDialog() {}
    // Before the page is shown; false keeps the page that was active.
    virtual bool OnSetActive() { return true; }
    // Before another page is shown, and first thing of Apply and OK; false
    // keeps this page active and stops the Apply.
    virtual bool OnKillActive() { return true; }
    // Apply and OK, for a page that is modified; false stops them. The
    // default takes the modification as applied.
    virtual bool OnApply();
    // Cancel.
    virtual void OnReset() {}

signals:
    void ModifiedChanged(bool modified);

private:
    friend class KvPropertySheet;
    const QString m_sCaption;
    KvPropertySheet* m_pSheet = nullptr;
    bool m_bModified = false;
    bool m_bInitialised = false;
};
