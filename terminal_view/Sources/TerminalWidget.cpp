/*
 * Shows a TerminalText in a scroll area and turns user actions into bytes for the document.
 * ApplySettings derives font metrics and the tab width, then SetWrapping passes the wrap width and
 * a per-byte measure to the text. AppendBytes and FullRefresh fill the text and put the caret at
 * its end, while UpdateExtent and EnsureCaretVisible keep the scroll bars in step. Selection runs
 * between a caret and an anchor, both moved through MoveCaret. Copy, paste, select-all and clear
 * commands arrive as a custom event or from the context menu.
 */
#include "TerminalWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include "TelvaneHandles.h"

namespace {
// Room kept right of the text, in characters.
constexpr int RIGHT_ROOM = 11;
// Word bytes are letters and digits as isalnum sees them. The cast to unsigned char keeps bytes
// above 127 a valid argument.
bool IsWordByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

TerminalWidget::TerminalWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("Telvane_TerminalView");
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Metrics must exist before the first paint or key press, so defaults apply until the view
    // passes its own settings.
    ApplySettings(TerminalSettings::Defaults());
}

void TerminalWidget::ApplySettings(const TerminalSettings& settings) {
    m_Settings = settings;
    m_Font = settings.Font();
    const QFontMetrics metrics(m_Font);
    // Line height and tab width are divisors in painting, hit testing and tab stops. Keeping all
    // three metrics at least 1 also keeps the scroll steps above zero.
    m_nLineHeight = std::max(metrics.height(), 1);
    m_nCharWidth = std::max(metrics.averageCharWidth(), 1);
    // Tab stops are eight spaces apart.
    m_nTabWidth = std::max(metrics.horizontalAdvance(QChar(' ')) * 8, 1);
    SetWrapping();
}

void TerminalWidget::SetWrapping() {
    const QFontMetrics metrics(m_Font);
    const int tab = m_nTabWidth;
    // The lambda copies the metrics and tab width, so the text's measure stays valid after this
    // call returns. A tab advances to the next stop: with 64 px stops at x 70, it gives (70 / 64 +
    // 1) * 64 - 70 = 58.
    auto measure = [metrics, tab](uint8_t byte, int x) {
        if (byte == '\t') {
            return (x / tab + 1) * tab - x;
        }
        return metrics.horizontalAdvance(QChar::fromLatin1(static_cast<char>(byte)));
    };
    // The wrap width is the terminal width in average character widths, so 80 columns at 8 px
    // gives 640 px; 0 turns wrapping off.
    m_Text.SetWrapping(m_Settings.m_bWrapLines
                           ? static_cast<int>(m_Settings.m_nTerminalWidth) * m_nCharWidth
                           : 0,
                       measure);
}

bool TerminalWidget::Accepting() const {
    // Only S_OK from AcceptChanges counts; any other result refuses.
    return m_pDocument && m_pDocument->AcceptChanges() == S_OK;
}

void TerminalWidget::Send(const std::string& bytes) {
    if (!m_pDocument || bytes.empty()) {
        return;
    }
    // The local copy gives SendString a writable, zero-terminated buffer.
    std::string text = bytes;
    m_pDocument->SendString(text.data());
}

void TerminalWidget::Empty() {
    m_Text.Clear();
    // Caret and anchor reset together, which also clears any selection.
    m_Caret = m_Anchor = Position{};
    m_nPreferredColumn = 0;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    UpdateExtent();
    viewport()->update();
}

void TerminalWidget::FullRefresh() {
    // Empty runs first so the history is not appended after the text already shown.
    Empty();
    UPDATE_INFO* info = nullptr;
    if (m_pDocument && SUCCEEDED(m_pDocument->GetHistory(&info)) && info) {
        if (info->arrText && info->uLength) {
            AppendBytes(info->arrText, info->uLength);
        }
        CoTaskMemFree(info->arrText);  // the caller frees what the document handed out
        CoTaskMemFree(info);
    }
}

void TerminalWidget::AppendBytes(const uint8_t* bytes, size_t count) {
    m_Text.Append(bytes, count);
    const size_t last = m_Text.Lines().size() - 1;
    // New output moves the caret to the very end and drops any selection.
    m_Caret = m_Anchor = Position{m_Text.LineText(last).size(), last};
    m_nPreferredColumn = m_Caret.m_nColumn;
    UpdateExtent();
    EnsureCaretVisible();
    viewport()->update();
}

int TerminalWidget::ColumnX(size_t line, size_t column) const {
    // substr cuts the column to the line length, so a column past the end measures the whole line.
    const std::string_view text = m_Text.LineText(line).substr(0, column);
    const QFontMetrics metrics(m_Font);
    int x = 0;
    for (const char c : text) {
        // Uses the same tab rule as the wrap measure, so positions match what wrapping counted.
        x += c == '\t' ? (x / m_nTabWidth + 1) * m_nTabWidth - x
                       : metrics.horizontalAdvance(QChar::fromLatin1(c));
    }
    return x;
}

void TerminalWidget::UpdateExtent() {
    int widest = 0;
    // With wrapping on, the width is the wrap width rather than the widest line, so the horizontal
    // range stays fixed as text arrives. With wrapping off, every line is measured.
    if (m_Settings.m_bWrapLines) {
        widest = static_cast<int>(m_Settings.m_nTerminalWidth) * m_nCharWidth;
    } else {
        for (size_t i = 0; i < m_Text.Lines().size(); ++i) {
            widest = std::max(widest, ColumnX(i, m_Text.Lines()[i].m_nLength));
        }
    }
    // RIGHT_ROOM characters are added, which at 8 px per character is 88 px past the text.
    m_nExtentX = widest + RIGHT_ROOM * m_nCharWidth;
    const int extentY = static_cast<int>(m_Text.Lines().size()) * m_nLineHeight;
    const QSize page = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, m_nExtentX - page.width()));
    horizontalScrollBar()->setPageStep(page.width());
    verticalScrollBar()->setRange(0, std::max(0, extentY - page.height()));
    verticalScrollBar()->setPageStep(page.height());
    verticalScrollBar()->setSingleStep(m_nLineHeight);
    horizontalScrollBar()->setSingleStep(m_nCharWidth);
}

void TerminalWidget::EnsureCaretVisible() {
    const int x = ColumnX(m_Caret.m_nLine, m_Caret.m_nColumn);
    const int y = static_cast<int>(m_Caret.m_nLine) * m_nLineHeight;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The caret is kept at least RIGHT_ROOM characters from the right edge. When the viewport is
    // narrower than that, the margin clamps to 0 and the caret scrolls to the left edge.
    const int right = viewport()->width() - RIGHT_ROOM * m_nCharWidth;
    if (x < h->value()) {
        h->setValue(x);
    } else if (x > h->value() + std::max(right, 0)) {
        h->setValue(x - std::max(right, 0));
    }
    if (y < v->value()) {
        v->setValue(y);
    } else if (y + m_nLineHeight > v->value() + viewport()->height()) {
        v->setValue(y + m_nLineHeight - viewport()->height());
    }
}

void TerminalWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Scroll ranges depend on the viewport size.
    UpdateExtent();
}

void TerminalWidget::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.color(QPalette::Base));
    painter.setFont(m_Font);
    const int scrollX = horizontalScrollBar()->value();
    const int scrollY = verticalScrollBar()->value();
    const QFontMetrics metrics(m_Font);
    // Only visible lines are drawn; the two extra lines cover a partial line at the top and one at
    // the bottom.
    const size_t first = static_cast<size_t>(scrollY / m_nLineHeight);
    const size_t count = static_cast<size_t>(viewport()->height() / m_nLineHeight + 2);
    const Position from = std::min(m_Caret, m_Anchor), to = std::max(m_Caret, m_Anchor);
    const bool focused = hasFocus();
    for (size_t line = first; line < m_Text.Lines().size() && line < first + count; ++line) {
        const int top = static_cast<int>(line) * m_nLineHeight - scrollY;
        // Text starts one average character width in from the left; PositionAt and the caret use
        // the same offset.
        const int left = m_nCharWidth - scrollX;
        const std::string_view text = m_Text.LineText(line);
        // The selection runs from the lesser to the greater of caret and anchor under Position's
        // ordering, and its inner lines are filled to their end.
        if (HasSelection() && line >= from.m_nLine && line <= to.m_nLine) {
            const size_t a = line == from.m_nLine ? from.m_nColumn : 0;
            const size_t b = line == to.m_nLine ? to.m_nColumn : text.size();
            const int x0 = ColumnX(line, a), x1 = ColumnX(line, b);
            painter.fillRect(left + x0, top, std::max(x1 - x0, 0), m_nLineHeight,
                             focused ? colours.color(QPalette::Highlight)
                                     : colours.color(QPalette::Midlight));
        }
        // Draw run by run so tabs land on the view's own stops.
        int x = 0;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\t') {
                const QString run = QString::fromLatin1(text.data() + start,
                                                        static_cast<qsizetype>(i - start));
                painter.setPen(colours.color(QPalette::Text));
                painter.drawText(left + x, top + metrics.ascent(), run);
                x += metrics.horizontalAdvance(run);
                if (i < text.size()) {
                    // After each run, a tab moves x to the next stop; with 64 px stops, a run
                    // ending at 70 continues at 128.
                    x = (x / m_nTabWidth + 1) * m_nTabWidth;
                }
                start = i + 1;
            }
        }
    }
    if (focused) {
        // The caret is a 2 px bar, drawn only while the view has focus.
        const int x = m_nCharWidth + ColumnX(m_Caret.m_nLine, m_Caret.m_nColumn) - scrollX;
        const int y = static_cast<int>(m_Caret.m_nLine) * m_nLineHeight - scrollY;
        painter.fillRect(x, y, 2, m_nLineHeight, colours.color(QPalette::Text));
    }
}

void TerminalWidget::MoveCaret(Position to, bool extend) {
    const size_t lines = m_Text.Lines().size();
    to.m_nLine = std::min(to.m_nLine, lines - 1);
    to.m_nColumn = std::min(to.m_nColumn, m_Text.LineText(to.m_nLine).size());
    m_Caret = to;
    // Extending keeps the anchor, so the selection runs from the old anchor to the new caret.
    if (!extend) {
        m_Anchor = to;
    }
    EnsureCaretVisible();
    viewport()->update();
}

void TerminalWidget::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    Position p = m_Caret;
    const size_t last = m_Text.Lines().size() - 1;
    // A page is the number of whole lines that fit, at least 1.
    const size_t pageLines =
        std::max<size_t>(1, static_cast<size_t>(viewport()->height() / m_nLineHeight));
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool up = event->key() == Qt::Key_PageUp;
        p.m_nLine = up ? (p.m_nLine > pageLines ? p.m_nLine - pageLines : 0)
                       : std::min(last, p.m_nLine + pageLines);
        // Vertical moves use the remembered column, so passing through a short line keeps the
        // original column; MoveCaret clamps it for each line.
        p.m_nColumn = m_nPreferredColumn;
        MoveCaret(p, shift);
        return;
    }
    case Qt::Key_Home:
        p.m_nColumn = 0;
        if (ctrl) p.m_nLine = 0;
        break;
    case Qt::Key_End:
        if (ctrl) p.m_nLine = last;
        p.m_nColumn = m_Text.LineText(p.m_nLine).size();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = event->key() == Qt::Key_Left;
        auto step = [&] {
            if (left) {
                if (p.m_nColumn > 0) --p.m_nColumn;
                else if (p.m_nLine > 0) p.m_nColumn = m_Text.LineText(--p.m_nLine).size();
                else return false;
            } else {
                if (p.m_nColumn < m_Text.LineText(p.m_nLine).size()) ++p.m_nColumn;
                else if (p.m_nLine < last) p.m_nColumn = 0, ++p.m_nLine;
                else return false;
            }
            return true;
        };
        auto byteAt = [&] {
            const std::string_view line = m_Text.LineText(p.m_nLine);
            const size_t at = left ? p.m_nColumn - 1 : p.m_nColumn;
            // Past either end of the line the byte reads as a space, so a line break counts as a
            // non-word byte.
            return (left ? p.m_nColumn > 0 : at < line.size()) ? line[at] : ' ';
        };
        if (!ctrl) {
            step();
        } else {
            // Left: skip what is not a word, then the word; Right: the other way.
            while (!IsWordByte(byteAt()) == left && step()) {}
            while (IsWordByte(byteAt()) == left && step()) {}
        }
        MoveCaret(p, shift);
        // Horizontal moves reset the remembered column to where the caret landed.
        m_nPreferredColumn = m_Caret.m_nColumn;
        return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (event->key() == Qt::Key_Up && p.m_nLine > 0) --p.m_nLine;
        if (event->key() == Qt::Key_Down && p.m_nLine < last) ++p.m_nLine;
        p.m_nColumn = m_nPreferredColumn;
        MoveCaret(p, shift);
        return;
    default: {
        const QString typed = event->text();
        // Keys with Ctrl, Alt or Meta are the window's commands, not text.
        if (typed.isEmpty() ||
            (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        // One byte per character in Latin-1; a character it lacks cannot be sent.
        for (const QChar c : typed) {
            const char16_t u = c.unicode();
            // Enter's newline is sent as CR.
            const char byte = u == '\n' ? '\r' : static_cast<char>(u);
            // Characters are sent one at a time. The first character outside Latin-1, or the first
            // refused send, beeps and stops, and the earlier characters have already been sent.
            if (u > 0xFF || !m_pDocument || FAILED(m_pDocument->SendChar(byte))) {
                QApplication::beep();
                return;
            }
        }
        return;
    }
    }
    // Home and End end up here and, like other horizontal moves, reset the remembered column.
    MoveCaret(p, shift);
    m_nPreferredColumn = m_Caret.m_nColumn;
}

TerminalWidget::Position TerminalWidget::PositionAt(QPoint point) const {
    const int y = point.y() + verticalScrollBar()->value();
    // The left text offset is removed so x is measured from the text's start, the same way ColumnX
    // measures.
    const int x = point.x() + horizontalScrollBar()->value() - m_nCharWidth;
    Position p;
    p.m_nLine = std::min(static_cast<size_t>(std::max(y, 0) / m_nLineHeight),
                         m_Text.Lines().size() - 1);
    const size_t length = m_Text.LineText(p.m_nLine).size();
    // A click left of a character's midpoint lands before it, otherwise after it: for a character
    // spanning 0 to 8 px, x 3 gives column 0 and x 5 gives column 1.
    while (p.m_nColumn < length) {
        const int mid = (ColumnX(p.m_nLine, p.m_nColumn) + ColumnX(p.m_nLine, p.m_nColumn + 1)) / 2;
        if (x < mid) break;
        ++p.m_nColumn;
    }
    return p;
}

void TerminalWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    MoveCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    m_nPreferredColumn = m_Caret.m_nColumn;
    // Later moves extend the selection only while this flag is set and the left button is held.
    m_bSelecting = true;
}

void TerminalWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_bSelecting && (event->buttons() & Qt::LeftButton)) {
        MoveCaret(PositionAt(event->position().toPoint()), true);
    }
}

void TerminalWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const Position p = PositionAt(event->position().toPoint());
    const std::string_view line = m_Text.LineText(p.m_nLine);
    // A double click off a word, or past the line's end, changes nothing.
    if (p.m_nColumn >= line.size() || !IsWordByte(line[p.m_nColumn])) {
        return;
    }
    size_t a = p.m_nColumn, b = p.m_nColumn;
    while (a > 0 && IsWordByte(line[a - 1])) --a;
    while (b < line.size() && IsWordByte(line[b])) ++b;
    // The anchor goes at the word's start and the caret at its end, so the selection covers
    // exactly the word.
    MoveCaret({a, p.m_nLine}, false);
    MoveCaret({b, p.m_nLine}, true);
}

std::string TerminalWidget::SelectedText() const {
    const Position from = std::min(m_Caret, m_Anchor), to = std::max(m_Caret, m_Anchor);
    // Range joins lines with CR LF only where a real break lies between them.
    return m_Text.Range(from.m_nColumn, from.m_nLine, to.m_nColumn, to.m_nLine);
}

UI_STATE TerminalWidget::CommandState(unsigned int command) const {
    switch (command) {
    case TelvaneCommand::EDIT_CLEAR_ALL:
        // Clearing needs a document that accepts changes and some text to clear.
        return Accepting() && !m_Text.Text().empty() ? UI_ENABLED : UI_DISABLED;
    case TelvaneCommand::EDIT_COPY: return HasSelection() ? UI_ENABLED : UI_DISABLED;
    case TelvaneCommand::EDIT_PASTE: return Accepting() ? UI_ENABLED : UI_DISABLED;
    case TelvaneCommand::EDIT_SELECT_ALL:
        return m_Text.Text().empty() ? UI_DISABLED : UI_ENABLED;
    default: return UI_DISABLED;
    }
}

void TerminalWidget::RunCommand(unsigned int command) {
    switch (command) {
    case TelvaneCommand::EDIT_COPY:
        if (HasSelection()) {
            // The bytes are read as Latin-1, one character per byte, matching how they are
            // painted.
            QApplication::clipboard()->setText(QString::fromLatin1(SelectedText()));
        }
        break;
    case TelvaneCommand::EDIT_PASTE:
        if (Accepting()) {
            // Clipboard text becomes one byte per character in Latin-1 before it is sent.
            Send(QApplication::clipboard()->text().toLatin1().toStdString());
        }
        break;
    case TelvaneCommand::EDIT_SELECT_ALL: {
        const size_t last = m_Text.Lines().size() - 1;
        MoveCaret({0, 0}, false);
        MoveCaret({m_Text.LineText(last).size(), last}, true);
        break;
    }
    case TelvaneCommand::EDIT_CLEAR_ALL:
        if (Accepting() && !m_Text.Text().empty()) {
            m_pDocument->ClearHistory();  // the full update that follows empties the view
        }
        break;
    default: break;
    }
}

bool TerminalWidget::event(QEvent* event) {
    // Commands arrive as a TelvaneCommandEvent and are consumed here; every other event goes to
    // the scroll area.
    if (event->type() == TelvaneCommandEvent::TYPE) {
        RunCommand(static_cast<TelvaneCommandEvent*>(event)->CommandId());
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void TerminalWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setObjectName("TerminalContextMenu");
    // A null text marks a separator. The part after the tab is only a label, and no shortcut is
    // set on the action.
    const struct {
        const char* text;
        unsigned int command;
    } items[] = {{"&Copy\tCtrl+C", TelvaneCommand::EDIT_COPY},
                 {"&Paste\tCtrl+V", TelvaneCommand::EDIT_PASTE},
                 {nullptr, 0},
                 {"&Select All\tCtrl+A", TelvaneCommand::EDIT_SELECT_ALL}};
    for (const auto& item : items) {
        if (!item.text) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        // Each item is enabled from the same CommandState the host queries, and triggering it
        // calls RunCommand.
        action->setEnabled(CommandState(item.command) == UI_ENABLED);
        const unsigned int command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    }
    menu.exec(event->globalPos());
}

void TerminalWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Ctrl and Shift together refuse the drop, Shift alone asks for a move, and anything else asks
    // for a copy. Text and a document that accepts changes are also required.
    const bool both = (event->modifiers() & Qt::ControlModifier) &&
                      (event->modifiers() & Qt::ShiftModifier);
    if (!both && event->mimeData()->hasText() && Accepting() &&
        (event->possibleActions() & (Qt::CopyAction | Qt::MoveAction))) {
        event->setDropAction(event->modifiers() & Qt::ShiftModifier ? Qt::MoveAction
                                                                    : Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TerminalWidget::dragMoveEvent(QDragMoveEvent* event) {
    // Moves keep whatever action was proposed; the checks were made on entering.
    event->acceptProposedAction();
}

void TerminalWidget::dropEvent(QDropEvent* event) {
    if (!Accepting() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Dropped text is sent to the document the same way a paste is, not inserted into the view.
    Send(event->mimeData()->text().toLatin1().toStdString());
    event->acceptProposedAction();
}
