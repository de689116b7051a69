#pragma once
// The base of the explorer's value editors: one node at a time, shown with its
// name, access, visibility, caching, streamability and description around the
// editor's own value controls. A node that is not available shows only
// "NOT AVAILABLE". While shown, the editor reads its node again every second
// unless the user has changed the value and not applied it yet (the dirty
// flag). Writing a value that the node map refuses shows a message box and
// leaves the node as it was.

#include <QTimer>
#include <QWidget>

#include "GenApi/GenApi.h"

class ErrorProvider;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class ValWnd : public QWidget {
    Q_OBJECT
public:
    // Control identifiers shared by every editor.
    enum Control {
        NOT_AVAILABLE = 1091,
        NAME_GROUP = 1103,
        ACCESS = 1098,
        VISIBILITY = 1095,
        CACHING = 1096,
        STREAMABLE = 1097,
        DESCRIPTION = 1099,
        ERROR_MARK = 1088,
        APPLY = 1059,
    };
    static constexpr int REFRESH_MS = 1000;

    explicit ValWnd(QWidget* parent);

    // The editor keeps the node through the interface of its kind; a node of
    // another kind leaves it empty.
    virtual void SetNode(GenApi::INode* node) = 0;
    virtual GenApi::INode* GetNode() const = 0;
    // Whether the node is of the editor's kind.
    virtual bool Takes(GenApi::INode* node) const = 0;
    // The control that carries the node's tool tip.
    virtual QWidget* GetValueControl() const = 0;

    // Reads the node into the controls and clears the dirty flag.
    void Refresh();
    // Writes the controls to the node (verified), reports a refusal, reads
    // the node back and announces the write.
    void Apply();
    bool IsDirty() const { return m_bDirty; }
    void OnRefreshTimer();
    bool IsRefreshTimerActive() const { return m_RefreshTimer.isActive(); }

signals:
    // The node map may have changed: other features can be out of bounds now.
    void ValueWritten();

protected:
    // The editor's own part of Refresh, for an available node; answers the
    // text of the error mark (empty when all is well). May throw the node
    // map's exceptions.
    virtual QString RefreshValue(GenApi::EAccessMode mode) = 0;
    // Writes the controls to the node; false when the text is no value. May
    // throw the node map's exceptions.
    virtual bool ApplyValue() = 0;
    // The message shown when the node map refuses the write.
    virtual const char* WriteFailedText() const { return "Unable to write value"; }

    // Controls of the editor's value row, left of the error mark, and lines
    // below it.
    void AddToValueRow(QWidget* widget, int stretch = 0);
    void AddValueLine(QWidget* widget);
    QPushButton* MakeApplyButton();
    // Enter in the edit applies, as the Apply button does, instead of ending
    // the sheet the editor sits in (which would drop the typed value).
    void ApplyOnEnter(QLineEdit* edit);
    // The user changed a value: no refresh may overwrite it until applied.
    void MarkDirty();
    bool IsUpdating() const { return m_bUpdating; }

    static bool IsWritable(GenApi::EAccessMode mode) {
        return mode == GenApi::WO || mode == GenApi::RW;
    }
    static bool IsReadable(GenApi::EAccessMode mode) {
        return mode == GenApi::RO || mode == GenApi::RW;
    }
    // Rewrites a text only when it changed, so that a refresh neither moves
    // the cursor nor flickers.
    static void SetText(QLabel* label, const QString& text);
    static void SetText(QLineEdit* edit, const QString& text);

    // The name of the node last shown; a new node resets what the editor
    // remembered of the previous one.
    const QString& LastNodeName() const { return m_sLastNode; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNotAvailable(bool notAvailable);
    void FillProperties(GenApi::INode& node, GenApi::EAccessMode mode);

    bool m_bDirty = false;
    bool m_bUpdating = false;
    QString m_sLastNode;
    QTimer m_RefreshTimer;
    QGroupBox* m_pGroup;
    QHBoxLayout* m_pValueRow;
    QVBoxLayout* m_pValueLines;
    ErrorProvider* m_pErrorProvider;
    QLabel* m_pAccess;
    QLabel* m_pVisibility;
    QLabel* m_pCaching;
    QLabel* m_pStreamable;
    QPlainTextEdit* m_pDescription;
    QLabel* m_pNotAvailable;
    QPushButton* m_pApply = nullptr;
    QLineEdit* m_pEnterApplies = nullptr;
};

// An editor that keeps its node through the interface T.
template <class T>
class ValWndOf : public ValWnd {
public:
    using ValWnd::ValWnd;
    void SetNode(GenApi::INode* node) override { m_pNode = node; }
    bool Takes(GenApi::INode* node) const override { return dynamic_cast<T*>(node) != nullptr; }
    GenApi::INode* GetNode() const override {
        return dynamic_cast<GenApi::INode*>(m_pNode.GetPointer());
    }

protected:
    GenApi::CPointer<T> m_pNode;
};
