#pragma once
// The window of a terminal view: shows the text received, moves a caret and a
// selection through it, and sends what the user types, pastes or drops to
// the document. Nothing typed is echoed here: what is shown comes back
// through the document.

#include <QAbstractScrollArea>
#include <QFont>

#include "TelvaneInterfaces.h"
#include "TerminalSettings.h"
#include "TerminalText.h"

class TerminalWidget : public QAbstractScrollArea {
public:
    explicit TerminalWidget(QWidget* parent);

    void SetDocument(IPluginDocument* document) { m_pDocument = document; }
    void ApplySettings(const TerminalSettings& settings);
    void AppendBytes(const uint8_t* bytes, size_t count);
    void Empty();
    // Empties, then shows the document's whole history.
    void FullRefresh();

    const TerminalText& Text() const { return m_Text; }
    bool HasSelection() const { return m_Caret != m_Anchor; }
    std::string SelectedText() const;
    UI_STATE CommandState(unsigned int command) const;
    void RunCommand(unsigned int command);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Position {
        size_t m_nColumn = 0;
        size_t m_nLine = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position& a, const Position& b) {
            return a.m_nLine != b.m_nLine ? a.m_nLine <=> b.m_nLine : a.m_nColumn <=> b.m_nColumn;
        }
    };

    bool Accepting() const;
    void Send(const std::string& bytes);
    void MoveCaret(Position to, bool extend);
    Position PositionAt(QPoint point) const;
    int ColumnX(size_t line, size_t column) const;
    void UpdateExtent();
    void EnsureCaretVisible();
    void SetWrapping();

    IPluginDocument* m_pDocument = nullptr;
    TerminalSettings m_Settings;
    TerminalText m_Text;
    QFont m_Font;
    int m_nLineHeight = 1;
    int m_nCharWidth = 1;
    int m_nTabWidth = 8;
    int m_nExtentX = 0;
    Position m_Caret, m_Anchor;
    size_t m_nPreferredColumn = 0;
    bool m_bSelecting = false;
};
