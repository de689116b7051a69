/*
 * Turns received bytes into one flat text plus a table of lines, each line being an offset and a
 * length into that text. Append filters out control bytes and escape sequences and passes runs of
 * printable bytes to AppendPrintable. When SetWrapping has set a width, AppendPrintable wraps
 * those runs with the view's Measure callback. A real break stores byte 10 in the text, while a
 * wrapped line only adds a new table entry.
 */
#include "TerminalText.h"

#include <algorithm>

TerminalText::TerminalText() {
    Clear();
}

void TerminalText::SetWrapping(int maxWidth, Measure measure) {
    m_nMaxWidth = maxWidth;
    m_fMeasure = std::move(measure);
}

void TerminalText::Clear() {
    m_sText.clear();
    // There is always at least one line, so callers may index Lines().size() - 1.
    m_Lines.assign(1, Line{});
    m_nLastBreak = 0;
    m_nEscape = 0;
}

std::string_view TerminalText::LineText(size_t index) const {
    if (index >= m_Lines.size()) {
        return {};
    }
    return std::string_view(m_sText).substr(m_Lines[index].m_nStart, m_Lines[index].m_nLength);
}

std::string TerminalText::Range(size_t fromColumn, size_t fromLine, size_t toColumn,
                                size_t toLine) const {
    std::string out;
    for (size_t line = fromLine; line <= toLine && line < m_Lines.size(); ++line) {
        const std::string_view text = LineText(line);
        const size_t first = line == fromLine ? std::min(fromColumn, text.size()) : 0;
        const size_t last = line == toLine ? std::min(toColumn, text.size()) : text.size();
        if (last > first) {
            out.append(text.substr(first, last - first));
        }
        // A wrapped line continues without a break of its own.
        const bool broken = line + 1 < m_Lines.size() &&
                            m_Lines[line + 1].m_nStart > m_Lines[line].m_nStart + text.size();
        // A break byte between two lines makes the next line start one past this line's end. For
        // lines at 0 (length 5) and 6, 6 > 0 + 5, so CR LF is added. A wrapped line would start at
        // exactly 5 and gets nothing.
        if (line < toLine && broken) {
            out += "\r\n";
        }
    }
    return out;
}

int TerminalText::Width(std::string_view run, int x) const {
    const int start = x;
    for (const char c : run) {
        x += m_fMeasure(static_cast<uint8_t>(c), x);
    }
    return x - start;
}

void TerminalText::NewLine() {
    m_Lines.push_back(Line{m_sText.size(), 0});
}

void TerminalText::Backspace() {
    if (m_sText.empty()) {
        return;
    }
    const char removed = m_sText.back();
    m_sText.pop_back();
    if (removed == '\n') {
        m_Lines.pop_back();
        return;
    }
    if (m_Lines.back().m_nLength == 0 && m_Lines.size() > 1) {
        m_Lines.pop_back();
    }
    if (m_Lines.back().m_nLength > 0) {
        --m_Lines.back().m_nLength;
    }
}

void TerminalText::AppendPrintable(std::string_view run) {
    while (!run.empty()) {
        size_t fit = run.size();
        // The current line is measured from its start on each pass, so tab stops count from column
        // 0.
        if (m_nMaxWidth > 0 && m_fMeasure) {
            // As many bytes as fit into what is left of the line.
            int x = Width(LineText(m_Lines.size() - 1), 0);
            fit = 0;
            while (fit < run.size()) {
                const int advance = m_fMeasure(static_cast<uint8_t>(run[fit]), x);
                if (x + advance > m_nMaxWidth) {
                    break;
                }
                x += advance;
                ++fit;
            }
            if (fit == 0) {
                if (m_Lines.back().m_nLength == 0) {
                    fit = 1;  // a byte wider than the whole line still goes somewhere
                } else {
                    // The run moves to a fresh wrapped line and is measured again from x 0.
                    NewLine();
                    continue;
                }
            }
        }
        m_sText.append(run.substr(0, fit));
        m_Lines.back().m_nLength += fit;
        run.remove_prefix(fit);
        // Bytes left over mean the line is full, so the rest goes on a new wrapped line.
        if (!run.empty()) {
            NewLine();
        }
    }
}

void TerminalText::Append(const uint8_t* bytes, size_t count) {
    size_t i = 0;
    while (i < count) {
        const uint8_t b = bytes[i];
        if (m_nEscape == 1) {
            // Only ESC [ starts a bracket sequence; any other byte after ESC is dropped along with
            // the ESC.
            m_nEscape = b == '[' ? 2 : 0;
            ++i;
            continue;
        }
        if (m_nEscape >= 2) {
            // A bracket sequence has a fixed length: after ESC [, the states 2 to 5 drop four more
            // bytes, whatever they are.
            m_nEscape = m_nEscape == 5 ? 0 : m_nEscape + 1;
            ++i;
            continue;
        }
        if (b == 13 || b == 10) {
            // CR LF and LF CR each count as one break, while CR CR or LF LF give two. m_nLastBreak
            // remembers the first break of a pair until a non-break byte clears it.
            if (m_nLastBreak == 0 || m_nLastBreak == b) {
                m_nLastBreak = b;
                m_sText.push_back('\n');
                NewLine();
            }
            ++i;
            continue;
        }
        m_nLastBreak = 0;
        if (b == 27) {
            m_nEscape = 1;
            ++i;
        } else if (b == 8) {
            Backspace();
            ++i;
        } else if (b >= 32 || b == 9) {
            size_t end = i;
            // Bytes 128 and up pass as printable, and DEL ends the run.
            while (end < count && (bytes[end] >= 32 || bytes[end] == 9) && bytes[end] != 127) {
                ++end;
            }
            if (end == i) {
                ++i;  // DEL is not shown
                continue;
            }
            AppendPrintable(
                std::string_view(reinterpret_cast<const char*>(bytes) + i, end - i));
            i = end;
        } else {
            ++i;
        }
    }
}
