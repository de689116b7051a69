#pragma once
// A setting panel of the configurator: a tab that shows some of the camera's
// settings and writes them through the page's writer. The page refreshes
// every panel when it opens and after anything that changed the camera's
// settings as a whole (a set loaded, a reset, a typed command).
//
// What every panel does the same way lives here: reading a setting of the
// camera object, writing one through the writer, and what follows a refusal
// (the camera's error shown in the page, the panel showing the camera's
// values again, which the camera module has rolled back).

#include <QWidget>
#include <cstdint>
#include <string>

#include "KovraParameters.h"
#include "KvResultCodes.h"

class KvExternalProgramPage;
class KovraValueRow;
class VarkelKovra;

class KovraPanel : public QWidget {
    Q_OBJECT
public:
    KovraPanel(KvExternalProgramPage& page, QWidget* parent = nullptr)
        : QWidget(parent), m_Page(page) {}

    // Reads the panel's parameters from the camera into its controls.
    virtual void Refresh() = 0;
    // A query typed in the terminal ("ghw", "gao 1", ...) with the value text
    // of the camera's answer; a panel that shows the setting follows it.
    virtual void ShowTerminalValue(const std::string& mnemonic, const std::string& value);

protected:
    KvExternalProgramPage& Page() const { return m_Page; }
    VarkelKovra* Camera() const;

    // The camera object's value of a row (0 or false when it cannot be read).
    int64_t ReadInt(KovraRow row) const;
    bool ReadBool(KovraRow row) const;
    double ReadReal(KovraRow row) const;

    // Writes one setting through the page's writer; true when the camera
    // took it. A refusal is reported and the panel is refreshed.
    bool WriteInt(KovraRow row, int64_t value);
    bool WriteBool(KovraRow row, bool value);
    bool WriteReal(KovraRow row, double value);
    // A base parameter of the camera interface, by its identifier.
    bool WriteBaseInt(uint32_t id, int64_t value);
    // The same for a write the panel made itself: false (reported and
    // refreshed) unless the result is success.
    bool Applied(KvResult result);

    // A typed number outside the limits: "You must enter a number between
    // %d and %d", or with "%5.2f" for real settings.
    void RefuseNumber(int64_t minValue, int64_t maxValue) const;
    void RefuseReal(double minValue, double maxValue) const;

    // A row for an integer setting with an optional enable (pass the value
    // row as enable when it has none): the enable's clicks and the row's
    // values are written, refused numbers are told.
    void ConnectRow(KovraValueRow* row, KovraRow enable, KovraRow value);
    // Shows the camera's enable and value in such a row.
    void ShowRow(KovraValueRow* row, KovraRow enable, KovraRow value) const;

private:
    KvExternalProgramPage& m_Page;
};
