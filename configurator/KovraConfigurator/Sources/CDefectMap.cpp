/*
 * Lists the camera's defective pixels in a dialog. Open asks the camera for its defect map
 * parameter as text, and KovraParseDefectMap splits that text into a title and pixel entries. The
 * constructor shows the title as the window title and each pixel as a row of number, column and
 * row. A failed read shows the camera's message instead and makes no dialog.
 */
#include "CDefectMap.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "KovraConnectionMode.h"
#include "KvApp.h"
#include "KvPropertySheet.h"
#include "KvUiIds.h"
#include "VarkelKovra.h"

CDefectMap::CDefectMap(const KovraDefectMap& map, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromStdString(map.m_sTitle));
    m_pList = KvSetControlId(new QTreeWidget(this), ID_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels(
        {QStringLiteral("Num"), QStringLiteral("Column (X)"), QStringLiteral("Row (Y)")});
    // The columns keep their widths; the list scrolls sideways instead.
    m_pList->header()->setStretchLastSection(false);
    // Widths in pixels for Num, Column (X) and Row (Y), in header order.
    const int widths[] = {60, 70, 90};
    for (int column = 0; column < 3; ++column) {
        m_pList->setColumnWidth(column, widths[column]);
        m_pList->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    }
    // Rows follow the map's order and show the parsed texts unchanged; a map with no pixels gives
    // an empty list.
    for (const KovraDefectivePixel& pixel : map.m_Pixels) {
        auto* item = new QTreeWidgetItem(m_pList, {QString::fromStdString(pixel.m_sNumber),
                                                   QString::fromStdString(pixel.m_sColumn),
                                                   QString::fromStdString(pixel.m_sRow)});
        for (int column = 0; column < 3; ++column) {
            item->setTextAlignment(column, Qt::AlignCenter);
        }
    }
    auto* ends = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    KvSetControlId(ends->button(QDialogButtonBox::Ok), KvPropertySheet::ID_OK);
    connect(ends, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addWidget(ends);
    resize(260, 320);
}

CDefectMap* CDefectMap::Open(KvApp& app, QWidget* parent) {
    VarkelKovra* camera = KovraCurrentCamera(app);
    if (!camera) {
        return nullptr;
    }
    KvString text;
    if (const KvResult result =
            camera->GetParameter(KvString(KovraName(KovraRow::DEFECTIVE_PIXELS_MAP)), text);
        result != KvCode::OK) {
        // An empty list would read as a camera without defects.
        const KvString why = camera->GetInfoString();
        // The camera's info string when it has one, else the code: a result of 5 gives "Error
        // code=5".
        app.Message(why.IsEmpty() ? KvString::Format("Error code=%u", result) : why);
        return nullptr;
    }
    auto* dialog = new CDefectMap(KovraParseDefectMap(text.str()), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
