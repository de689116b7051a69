/*
 * Builds the terminal's property page from Qt widgets and fills it from the settings passed in.
 * Changes cascade: a new face refills the scripts, a new script refills the sizes, and the size
 * and bold controls refresh the preview. FillScripts and FillSizes block their own combo box's
 * signals while refilling, so each step runs once and calls the next itself. Edited reads every
 * control back into a TerminalSettings, and the preview is drawn from that result, so it shows
 * what the page would store.
 */
#include "TerminalPropsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {
// Returns the same widget so creation and naming fit in one expression; id 202 gives the name
// "ctl202".
template <typename T>
T* Named(T* widget, int id) {
    widget->setObjectName(QString("ctl%1").arg(id));
    return widget;
}
}  // namespace

// Face, script and size start from the effective copy kept in m_Settings, while the bold, wrap and
// width controls read the passed settings directly.
TerminalPropsPage::TerminalPropsPage(QWidget* parent, const TerminalSettings& settings)
    : QWidget(parent), m_Settings(settings.Effective()) {
    setObjectName("TerminalViewProps");
    auto* group = new QGroupBox("Text Font", this);
    auto* grid = new QGridLayout(group);
    m_pFace = Named(new QComboBox(group), 202);
    m_pScript = Named(new QComboBox(group), 206);
    m_pSize = Named(new QComboBox(group), 203);
    m_pSize->setEditable(true);
    m_pSize->lineEdit()->setMaxLength(2);
    // The size text takes at most two digits, 0 to 99.
    m_pSize->setValidator(new QIntValidator(0, 99, m_pSize));
    m_pBold = Named(new QCheckBox("&Bold", group), 207);
    m_pPreview = Named(new QLabel("Sample Text", group), 204);
    m_pPreview->setFrameShape(QFrame::Box);
    m_pPreview->setAlignment(Qt::AlignCenter);
    m_pPreview->setMinimumHeight(48);
    const struct {
        const char* text;
        QWidget* field;
    } rows[] = {{"&Name:", m_pFace}, {"&Script:", m_pScript}, {"S&ize:", m_pSize}};
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(r.text, group);
        // The buddy makes each label's mnemonic move focus to its field.
        label->setBuddy(r.field);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.field, row++, 1);
    }
    grid->addWidget(m_pBold, row++, 1);
    grid->addWidget(m_pPreview, row, 0, 1, 2);

    auto* widthLabel = new QLabel("&Terminal Width:", this);
    // The edit (208) and its up-down control (209) are one spin box here.
    m_pWidth = Named(new QSpinBox(this), 208);
    m_pWidth->setRange(10, 1000);
    widthLabel->setBuddy(m_pWidth);
    m_pWrap = Named(new QCheckBox("&Wrap Lines", this), 205);

    auto* layout = new QGridLayout(this);
    layout->addWidget(group, 0, 0, 1, 2);
    layout->addWidget(widthLabel, 1, 0);
    layout->addWidget(m_pWidth, 1, 1);
    layout->addWidget(m_pWrap, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);

    QStringList faces = QFontDatabase::families();
    faces.removeDuplicates();
    faces.sort(Qt::CaseInsensitive);
    m_pFace->addItems(faces);
    // The signal connections are made below, so setting the face here triggers nothing;
    // FillScripts is called explicitly instead.
    m_pFace->setCurrentText(m_Settings.m_sFontFace);
    FillScripts();
    // A weight above 400 shows as bold: 700 is checked, 400 is not.
    m_pBold->setChecked(settings.m_nFontWeight > 400);
    m_pWrap->setChecked(settings.m_bWrapLines);
    // A stored width outside the range shows as the nearest allowed one.
    m_pWidth->setValue(static_cast<int>(std::min<uint32_t>(settings.m_nTerminalWidth, 1000)));

    connect(m_pFace, &QComboBox::currentTextChanged, this, [this] { FillScripts(); });
    connect(m_pScript, &QComboBox::currentIndexChanged, this, [this] { FillSizes(); });
    connect(m_pSize, &QComboBox::currentTextChanged, this, [this] { UpdatePreview(); });
    connect(m_pBold, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
}

void TerminalPropsPage::FillScripts() {
    // The blocker keeps the clearing and refilling from calling FillSizes on each index change;
    // FillSizes is called once at the end.
    const QSignalBlocker block(m_pScript);
    m_pScript->clear();
    for (const QFontDatabase::WritingSystem system :
         QFontDatabase::writingSystems(m_pFace->currentText())) {
        m_pScript->addItem(QFontDatabase::writingSystemName(system), static_cast<int>(system));
    }
    // The stored script is looked up by its writing-system value. If the face lacks it, findData
    // gives -1 and the first entry is chosen.
    const int index = m_pScript->findData(static_cast<int>(m_Settings.m_nFontScript));
    m_pScript->setCurrentIndex(std::max(index, 0));
    FillSizes();
}

void TerminalPropsPage::FillSizes() {
    // Taken before the list is cleared, so a size already shown survives a change of face or
    // script.
    const QString keep = m_pSize->currentText();
    const QSignalBlocker block(m_pSize);
    m_pSize->clear();
    const QString face = m_pFace->currentText();
    // Scalable faces, and faces with no listed sizes, get 6 to 24 points.
    QList<int> sizes = QFontDatabase::isSmoothlyScalable(face)
                           ? QList<int>()
                           : QFontDatabase::pointSizes(face);
    if (sizes.isEmpty()) {
        for (int points = 6; points <= 24; ++points) {
            sizes.append(points);
        }
    }
    // Item data is the pixel height, points * dpi / 72 truncated: 10 points at 96 dpi gives 13.
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    for (const int points : sizes) {
        m_pSize->addItem(QString::number(points), points * dpi / 72);
    }
    // Only when no size text was shown, as on the first fill, is the stored size used. Adding half
    // the dpi rounds to the nearest point: -13 pixels at 96 dpi gives (936 + 48) / 96 = 10 points.
    if (!keep.isEmpty()) {
        m_pSize->setCurrentText(keep);
    } else {
        // The stored height back in points.
        const int pixels = m_Settings.m_nFontSize < 0 ? -m_Settings.m_nFontSize : m_Settings.m_nFontSize;
        m_pSize->setCurrentText(QString::number((pixels * 72 + dpi / 2) / dpi));
    }
    UpdatePreview();
}

TerminalSettings TerminalPropsPage::Edited() const {
    // Starts from m_Settings, so fields the page has no control for keep their values.
    TerminalSettings settings = m_Settings;
    settings.m_sFontFace = m_pFace->currentText().left(31);
    settings.m_nFontScript = static_cast<uint8_t>(m_pScript->currentData().toInt());
    // toInt gives 0 for text that is not a number, so such text also keeps the stored size.
    const int points = m_pSize->currentText().toInt();
    if (points > 0) {  // a typed size of 0 or less is ignored
        const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
        // Stored as a negative pixel height: 12 points at 96 dpi gives -16.
        settings.m_nFontSize = -(points * dpi / 72);
    }
    settings.m_nFontWeight = m_pBold->isChecked() ? 700 : 400;
    settings.m_bWrapLines = m_pWrap->isChecked();
    settings.m_nTerminalWidth = static_cast<uint32_t>(std::clamp(m_pWidth->value(), 10, 1000));
    return settings;
}

void TerminalPropsPage::UpdatePreview() {
    // The preview uses the font the edited settings would produce, so it follows changes not yet
    // stored.
    m_pPreview->setFont(Edited().Font());
}
