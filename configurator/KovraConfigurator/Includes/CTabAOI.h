#pragma once
// The "AOI" tab: the camera's horizontal and vertical window. Each axis has
// its mode (normal, window, binning, and horizontally centre) and the first
// and last column or line of the window; a change of any of them writes the
// whole axis, so that the frames the acquisition receives take the window's
// size.

#include <array>
#include <utility>
#include <vector>

#include "KovraPanel.h"

class KovraChoiceGroup;
class QGroupBox;
class KovraValueRow;

class CTabAOI : public KovraPanel {
    Q_OBJECT
public:
    // Mode buttons from + 0, the start row at + 10, the end row at + 20.
    static constexpr int ID_HORIZONTAL = 1400;
    static constexpr int ID_VERTICAL = 1430;
    static constexpr int MODE = 0;
    static constexpr int START = 10;
    static constexpr int END = 20;

    explicit CTabAOI(KvExternalProgramPage& page, QWidget* parent = nullptr);

    void Refresh() override;
    // "ghm", "gvm" (the mode's letter) and "ghw", "gvw" (two numbers).
    void ShowTerminalValue(const std::string& mnemonic, const std::string& value) override;

private:
    struct Axis {
        KovraChoiceGroup* m_pMode = nullptr;
        KovraValueRow* m_pStart = nullptr;
        KovraValueRow* m_pEnd = nullptr;
        KovraRow m_eMode;
        KovraRow m_eStart;
        KovraRow m_eEnd;
        // Columns: the last lies right of the first; a window may be one
        // line high.
        int64_t m_nMinSpan;
        bool m_bHorizontal;
    };
    QGroupBox* BuildAxis(Axis& axis, int baseId, const QString& title,
                         const std::vector<std::pair<QString, int>>& modes);
    void SetLimits(Axis& axis);
    void ShowAxis(Axis& axis);
    void OnStartChosen(Axis& axis, int64_t start);
    void OnEndChosen(Axis& axis, int64_t end);
    void WriteWindow(Axis& axis, int64_t mode, int64_t start, int64_t end);

    std::array<Axis, 2> m_Axes;
};
