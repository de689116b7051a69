#pragma once
// A setting panel of the configurator: a tab that shows some of the camera's
// settings and writes them through the page's writer. The page refreshes
// every panel when it opens and after anything that changed the camera's
// settings as a whole (a set loaded, a reset, a typed command).

#include <QWidget>

class KvExternalProgramPage;

class KovraPanel : public QWidget {
    Q_OBJECT
public:
    KovraPanel(KvExternalProgramPage& page, QWidget* parent = nullptr)
        : QWidget(parent), m_Page(page) {}

    // Reads the panel's parameters from the camera into its controls.
    virtual void Refresh() = 0;

protected:
    KvExternalProgramPage& Page() const { return m_Page; }

private:
    KvExternalProgramPage& m_Page;
};
