// The Image Saving page: its controls and their states, the settings it
// keeps, the choice of location and codec, and a run from its checks to its
// end.

#include "KvFrameSavingDlg.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "DeviceSet.h"
#include "KvApp.h"
#include "KvFrameWriter.h"
#include "KvImageBuffer.h"
#include "KvImageIdList.h"
#include "KvPerfMonitor.h"
#include "KvPersistentRepository.h"
#include "KvSettings.h"
#include "KvUiIds.h"
#include "KvVideoCodecDialog.h"
#include "KvVideoCompressor.h"
#include "SavingThread.h"

namespace {

// Settings section under which the page keeps its locations, image count, sequence kind and
// padding.
constexpr const char* SECTION = "KvFrameSavingDlg";
// Largest number of images in a fixed run: the limit of the number field, the spin box and the
// stored count.
constexpr int MAX_IMAGES = 65535;

// Key of one format's stored location: format 3 gives Location3.
std::string LocationKey(size_t format) {
    return "Location" + std::to_string(format);
}

// Ends the page's wait for a run when Escape is pressed anywhere in the program.
class EscapeFilter : public QObject {
public:
    // Installed on the whole application while a run waits, so Escape in any window ends the wait;
    // the event is still passed on rather than consumed.
    explicit EscapeFilter(QEventLoop& loop) : m_Loop(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_Loop.quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& m_Loop;
};

}  // namespace

// With the image-ID list option, the page starts from desktop defaults each time and reads nothing
// from the store. The list goes to image_id.txt, the movie to movie.avi, the other formats to the
// desktop folder, and the sequence is continuous. Otherwise each location, the count and the two
// flags are read with these defaults. The count is clamped to 1..MAX_IMAGES, so a stored 0 becomes
// 1 and 100000 becomes 65535.
KvFrameSavingDlg::KvFrameSavingDlg(KvApp& app)
    : KvAppPage(app, tr("Image Saving")),
      m_bImageIdList(app.GetOptions().m_FrameSaving.m_bImageIdList) {
    const std::string desktop =
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
    if (m_bImageIdList) {
        // Nothing is kept between runs of the program.
        for (FormatEntry& entry : m_Entries) {
            entry.m_sLocation = desktop;
        }
        m_Entries[0].m_sLocation = desktop + "/image_id.txt";
        m_Entries[3].m_sLocation = desktop + "/movie.avi";
        m_bIsFixed = false;
        BuildControls();
        return;
    }
    KvSettings& store = App().Store();
    for (size_t format = 0; format < m_Entries.size(); ++format) {
        const std::string fallback = format == 3 ? desktop + "/movie.avi" : desktop;
        m_Entries[format].m_sLocation =
            store.GetString(SECTION, LocationKey(format), fallback).str();
    }
    m_nImgCount = static_cast<uint32_t>(
        std::clamp<int64_t>(store.GetInt(SECTION, "mImgCount", 10), 1, MAX_IMAGES));
    m_bIsFixed = store.GetInt(SECTION, "mIsFixed", 1) != 0;
    m_bRightPad = store.GetInt(SECTION, "m_bRightPad", 1) != 0;
    BuildControls();
}

// The thread goes first so no run outlives the page. Settings are written back only when they were
// read, which is not the case in image-ID list mode.
KvFrameSavingDlg::~KvFrameSavingDlg() {
    m_pThread.reset();
    if (m_bImageIdList) {
        return;
    }
    KvSettings& store = App().Store();
    for (size_t format = 0; format < m_Entries.size(); ++format) {
        store.SetString(SECTION, LocationKey(format), m_Entries[format].m_sLocation);
    }
    store.SetInt(SECTION, "mImgCount", m_nImgCount);
    store.SetInt(SECTION, "mIsFixed", m_bIsFixed ? 1 : 0);
    store.SetInt(SECTION, "m_bRightPad", m_bRightPad ? 1 : 0);
}

void KvFrameSavingDlg::BuildControls() {
    // Buttons made here are not auto-default, so none of them becomes the default button when it
    // takes focus.
    auto button = [this](int id, const QString& text) {
        auto* b = KvSetControlId(new QPushButton(text, this), id);
        b->setAutoDefault(false);
        return b;
    };
    auto* layout = new QVBoxLayout(this);

    auto* sequence = new QGroupBox(tr("Sequence"), this);
    auto* sequenceRow = new QHBoxLayout(sequence);
    m_pContinuous = KvSetControlId(new QRadioButton(tr("Contin&uous"), sequence), ID_CONTINUOUS);
    m_pFixed = KvSetControlId(new QRadioButton(tr("Fi&xed"), sequence), ID_FIXED);
    m_pNumberLabel = KvSetControlId(new QLabel(tr("&Number of images"), sequence), ID_NUMBER_LABEL);
    m_pNumber = KvSetControlId(new QLineEdit(sequence), ID_NUMBER);
    // The validator lets 0 through while the spin box starts at 1; OnNumberEdited turns 0 into a
    // count of 1.
    m_pNumber->setValidator(new QIntValidator(0, MAX_IMAGES, m_pNumber));
    m_pNumberLabel->setBuddy(m_pNumber);
    m_pSpin = KvSetControlId(new QSpinBox(sequence), ID_NUMBER_SPIN);
    m_pSpin->setRange(1, MAX_IMAGES);
    for (QWidget* w : std::initializer_list<QWidget*>{m_pContinuous, m_pFixed, m_pNumberLabel,
                                                      m_pNumber, m_pSpin}) {
        sequenceRow->addWidget(w);
    }
    layout->addWidget(sequence);

    auto* format = new QGroupBox(tr("Format"), this);
    auto* grid = new QGridLayout(format);
    // The index order must match KvSavingFormat and m_Entries, since GetFormat casts the checked
    // index. In image-ID list mode the first slot is the ID text file instead of TIFF.
    const std::pair<int, const char*> formats[] = {
        {ID_TIFF, m_bImageIdList ? "T&ext file with acquired image IDs" : "TIFF"},
        {ID_RAW, "&Raw data files"},
        {ID_BMP, "Windows &BMP files"},
        {ID_MOVIE, "&Movie"}};
    for (size_t i = 0; i < m_pFormats.size(); ++i) {
        m_pFormats[i] =
            KvSetControlId(new QRadioButton(tr(formats[i].second), format), formats[i].first);
        grid->addWidget(m_pFormats[i], static_cast<int>(i), 0);
        // Only the button turned on reacts, so a change of format shows its location once.
        connect(m_pFormats[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                ShowFormat();
            }
        });
    }
    m_pCodecLabel = KvSetControlId(new QLabel(tr("C&odec"), format), ID_CODEC_LABEL);
    m_pCodec = KvSetControlId(new QLineEdit(format), ID_CODEC);
    m_pCodec->setReadOnly(true);
    m_pCodecLabel->setBuddy(m_pCodec);
    m_pCodecButton = button(ID_CODEC_BUTTON, QStringLiteral("..."));
    grid->addWidget(m_pCodecLabel, 4, 0);
    grid->addWidget(m_pCodec, 4, 1);
    grid->addWidget(m_pCodecButton, 4, 2);
    auto* locationLabel =
        KvSetControlId(new QLabel(tr("File &location or name"), format), ID_LOCATION_LABEL);
    m_pLocation = KvSetControlId(new QLineEdit(format), ID_LOCATION);
    m_pLocation->setReadOnly(true);
    locationLabel->setBuddy(m_pLocation);
    m_pBrowse = button(ID_BROWSE, QStringLiteral("..."));
    grid->addWidget(locationLabel, 5, 0);
    grid->addWidget(m_pLocation, 5, 1);
    grid->addWidget(m_pBrowse, 5, 2);
    layout->addWidget(format);

    m_pPadding = KvSetControlId(new QGroupBox(tr("TIFF zero padding"), this), ID_PADDING_GROUP);
    auto* paddingRow = new QHBoxLayout(m_pPadding);
    m_pRightPad =
        KvSetControlId(new QRadioButton(tr("Right (Normalized)"), m_pPadding), ID_RIGHT_PAD);
    m_pLeftPad =
        KvSetControlId(new QRadioButton(tr("Left (Non-normalized)"), m_pPadding), ID_LEFT_PAD);
    paddingRow->addWidget(m_pRightPad);
    paddingRow->addWidget(m_pLeftPad);
    layout->addWidget(m_pPadding);
    m_pPadding->setVisible(!m_bImageIdList);

    auto* run = new QHBoxLayout;
    m_pStart = button(ID_START, tr("&Start"));
    m_pStop = button(ID_STOP, tr("&Stop"));
    m_pProgress = KvSetControlId(new QProgressBar(this), ID_PROGRESS);
    m_pProgress->setRange(0, 0);
    m_pProgress->setValue(0);
    m_pProgress->setFormat(tr("Progress"));
    run->addWidget(m_pStart);
    run->addWidget(m_pStop);
    run->addWidget(m_pProgress, 1);
    layout->addLayout(run);
    layout->addStretch(1);

    // Initial state: the stored number, sequence kind and padding; TIFF.
    m_pNumber->setText(QString::number(m_nImgCount));
    m_pSpin->setValue(static_cast<int>(m_nImgCount));
    m_pFormats[0]->setChecked(true);
    m_pLocation->setText(QString::fromStdString(m_Entries[0].m_sLocation));
    // The codec shown is the movie entry's, at index 3, whatever format is checked.
    m_pCodec->setText(QString::fromStdString(m_Entries[3].m_sCodecName));
    (m_bIsFixed ? m_pFixed : m_pContinuous)->setChecked(true);
    (m_bRightPad ? m_pRightPad : m_pLeftPad)->setChecked(true);
    m_pProgress->setRange(0, 1);
    m_pProgress->setValue(0);

    // Toggling Continuous also toggles Fixed, so this one handler keeps m_bIsFixed right for both.
    connect(m_pFixed, &QRadioButton::toggled, this, [this](bool fixed) {
        m_bIsFixed = fixed;
        UpdateControls();
    });
    connect(m_pRightPad, &QRadioButton::toggled, this, [this](bool right) { m_bRightPad = right; });
    connect(m_pNumber, &QLineEdit::textEdited, this, &KvFrameSavingDlg::OnNumberEdited);
    // The comparison stops the text and the spin box from updating each other in a loop.
    // OnNumberEdited then blocks the spin box's signals while it sets the value.
    connect(m_pSpin, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
        if (m_pNumber->text() != QString::number(value)) {
            m_pNumber->setText(QString::number(value));
            OnNumberEdited(m_pNumber->text());
        }
    });
    connect(m_pBrowse, &QPushButton::clicked, this, &KvFrameSavingDlg::OnBrowse);
    connect(m_pCodecButton, &QPushButton::clicked, this, &KvFrameSavingDlg::OnChooseCodec);
    connect(m_pStart, &QPushButton::clicked, this, &KvFrameSavingDlg::OnStart);
    connect(m_pStop, &QPushButton::clicked, this, &KvFrameSavingDlg::OnStop);
    UpdateControls();
}

// Returns the first checked format, or 0 if none is checked.
size_t KvFrameSavingDlg::CheckedIndex() const {
    for (size_t i = 0; i < m_pFormats.size(); ++i) {
        if (m_pFormats[i]->isChecked()) {
            return i;
        }
    }
    return 0;
}

// The TIFF slot stands for the ID list in image-ID list mode; any other index is cast to
// KvSavingFormat as it is.
KvSavingFormat KvFrameSavingDlg::GetFormat() const {
    const size_t index = CheckedIndex();
    return index == 0 && m_bImageIdList ? KvSavingFormat::ImageIds
                                        : static_cast<KvSavingFormat>(index);
}

// Everything except Stop is disabled while a run's thread exists. Padding follows the TIFF choice
// alone; in image-ID list mode index 0 is never Tiff, so the padding group is disabled as well as
// hidden.
void KvFrameSavingDlg::UpdateControls() {
    const bool idle = !m_pThread;
    const bool movie = GetFormat() == KvSavingFormat::Movie;
    const bool fixedNumber = idle && m_pFixed->isChecked();
    m_pContinuous->setEnabled(idle);
    m_pFixed->setEnabled(idle);
    m_pNumberLabel->setEnabled(fixedNumber);
    m_pNumber->setEnabled(fixedNumber);
    m_pSpin->setEnabled(fixedNumber);
    for (QRadioButton* radio : m_pFormats) {
        radio->setEnabled(idle);
    }
    m_pLocation->setEnabled(idle);
    m_pBrowse->setEnabled(idle);
    m_pStart->setEnabled(idle);
    m_pStop->setEnabled(!idle);
    m_pCodecLabel->setEnabled(idle && movie);
    m_pCodec->setEnabled(idle && movie);
    m_pCodecButton->setEnabled(idle && movie);
    const bool tiff = GetFormat() == KvSavingFormat::Tiff;
    m_pPadding->setEnabled(tiff);
    m_pRightPad->setEnabled(tiff);
    m_pLeftPad->setEnabled(tiff);
}

void KvFrameSavingDlg::ShowFormat() {
    m_pLocation->setText(QString::fromStdString(m_Entries[CheckedIndex()].m_sLocation));
    UpdateControls();
}

// Any text that is not a positive number counts as 1: 0 or an empty field give 1, and 250 gives
// 250. The spin box's signals are blocked so that setting it does not write back over the text
// being typed.
void KvFrameSavingDlg::OnNumberEdited(const QString& text) {
    const int value = text.toInt();
    m_nImgCount = value > 0 ? static_cast<uint32_t>(value) : 1;
    const QSignalBlocker quiet(m_pSpin);
    m_pSpin->setValue(static_cast<int>(m_nImgCount));
}

// Each format gets its own dialog: a save dialog with a default name for the ID list and for the
// movie, and a folder chooser for TIFF, raw and BMP files. Only the checked format's location
// changes, and cancel keeps it.
void KvFrameSavingDlg::OnBrowse() {
    const auto format = GetFormat();
    FormatEntry& entry = m_Entries[CheckedIndex()];
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (format == KvSavingFormat::ImageIds) {
        // The list is one file: a folder could never be opened as one.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({tr("Text Files (*.txt)"), tr("All files (*)")});
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.selectFile(QString::fromStdString(entry.m_sLocation));
    } else if (format == KvSavingFormat::Movie) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({tr("AVI Files (*.avi)"), tr("All files (*)")});
        // A name typed without an extension becomes a movie, not a text file.
        dialog.setDefaultSuffix(QStringLiteral("avi"));
        // A run never writes over a movie: it refuses an existing file when
        // it starts, so there is nothing to confirm here.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(QString::fromStdString(entry.m_sLocation));
    } else {
        dialog.setWindowTitle(tr("Select folder to save frames"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setDirectory(QString::fromStdString(entry.m_sLocation));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    entry.m_sLocation = dialog.selectedFiles().front().toStdString();
    m_pLocation->setText(QString::fromStdString(entry.m_sLocation));
}

// The movie's compressor is made on the first codec choice and kept in the movie entry; a
// cancelled dialog leaves the codec as it was.
void KvFrameSavingDlg::OnChooseCodec() {
    FormatEntry& movie = m_Entries[static_cast<size_t>(KvSavingFormat::Movie)];
    if (!movie.m_pCompressor) {
        movie.m_pCompressor = std::make_unique<KvVideoCompressor>();
    }
    KvVideoCodecDialog dialog(movie.m_pCompressor->GetCodec(), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    movie.m_pCompressor->SetCodec(dialog.GetChoice());
    movie.m_sCodecName = movie.m_pCompressor->GetCodecName();
    m_pCodec->setText(QString::fromStdString(movie.m_sCodecName));
}

void KvFrameSavingDlg::Warn(const std::string& text, const char* caption) const {
    KvMessageBox(text, caption, KvMB::OK | KvMB::ICONWARNING);
}

// The checks run in order, and the first failure warns and returns false: a convertible pixel type
// for BMP and movie, a codec for a movie, then a location. On success an ID list is left open in
// m_pIdList, or, for a movie, the compressor has been started on the file; OnStart ends both after
// the run. frameRate is 0 when the channel has no monitor.
bool KvFrameSavingDlg::CheckRun(uint64_t pixelType, uint32_t width, uint32_t height,
                                double frameRate) {
    const KvSavingFormat format = GetFormat();
    FormatEntry& entry = m_Entries[CheckedIndex()];
    if ((format == KvSavingFormat::Bmp || format == KvSavingFormat::Movie) &&
        !KvFrameWriter::CanConvert(format, pixelType)) {
        Warn("Grabbed images cannot be converted to bitmap format!", "Error!");
        return false;
    }
    if (format == KvSavingFormat::Movie &&
        (!entry.m_pCompressor || entry.m_pCompressor->GetCodec().m_sCodec.empty())) {
        Warn("You must select a valid codec for the sequence!", "Invalid codec selection!");
        return false;
    }
    if (entry.m_sLocation.empty()) {
        Warn("You must select a valid location for the sequence!", "Invalid sequence location!");
        return false;
    }
    if (format == KvSavingFormat::ImageIds) {
        m_pIdList = std::make_unique<KvImageIdList>();
        if (m_pIdList->Open(entry.m_sLocation) != KvCode::OK) {
            m_pIdList.reset();
            Warn("Cannot create id file!", "File Error!");
            return false;
        }
        return true;
    }
    std::string error;
    if (KvCheckSavingLocation(format, entry.m_sLocation, error) != KvCode::OK) {
        Warn(error, "Invalid sequence location!");
        return false;
    }
    if (format == KvSavingFormat::Movie &&
        entry.m_pCompressor->Start(entry.m_sLocation, static_cast<uint16_t>(width),
                                   static_cast<uint16_t>(height), 4, frameRate) != KvCode::OK) {
        Warn(entry.m_pCompressor->GetInfoString().str(), "Cannot start Video Compressor!");
        return false;
    }
    return true;
}

void KvFrameSavingDlg::OnStart() {
    // Start during a run asks that run to stop instead of beginning another; the first call's wait
    // then goes on to its cleanup.
    if (m_pThread) {
        m_pThread->StopThread();
        return;
    }
    DeviceSet* set = App().GetDeviceSet();
    if (set == nullptr) {
        Warn("There is no device to save frames from: connect one first.", "Error!");
        return;
    }
    const uint32_t channel = App().GetCurrentChannel();
    KvImageBuffer& queue = *App().GetImageBuffer(channel);
    KvPerfMonitor* monitor = set->GetPerformanceMonitor(channel);
    // The count is taken from the text at the moment of starting, and is at least 1.
    m_nImgCount = std::max(1, m_pNumber->text().toInt());
    m_bIsFixed = m_pFixed->isChecked();

    // A channel that grabs has its queue sized for its frames already (and
    // a queue in use cannot be resized).
    if (!set->IsGrabbing(channel) && set->SetupBuffer(queue, channel) != KvCode::OK) {
        Warn(set->GetInfoString().str(), "Error!");
        return;
    }
    // The frames as the display converts them.
    const KvFrameFormat frames{queue.GetWidth(), queue.GetHeight(), queue.GetPixelType(),
                               App().GetConversionFlags(), set->GetRGBFilter()};
    if (!CheckRun(frames.m_nPixelType, frames.m_nWidth, frames.m_nHeight,
                  monitor != nullptr ? monitor->GetFrameRate() : 0)) {
        return;
    }
    const KvSavingFormat format = GetFormat();
    // Null until a codec has been chosen; it is handed to the thread only for a movie, where
    // CheckRun has already required it.
    KvVideoCompressor* movie = m_Entries[3].m_pCompressor.get();

    // The channel grabs again into a queue that holds the whole fixed run,
    // so no frame is lost while files are written.
    KvAppSettings& settings = App().Settings();
    const bool displayEnabled = settings.m_bDisplayEnabled;
    // The display is turned off for the run, and the old value is restored afterwards, whether the
    // run succeeds or fails.
    settings.m_bDisplayEnabled = false;
    const uint32_t queueSize = queue.GetQueueSize();
    const KvBufferQueue::Mode queueMode = queue.GetQueueMode();
    KvSavingResult result;
    // started records whether grabbing restarted; it decides what happens to the movie and how an
    // error is worded.
    bool started = false;
    // The display takes no frames from the queue the run empties.
    const bool displayed = App().DisplayShowsChannel(channel);
    if (displayed) {
        App().CloseChannelDisplay(channel);
    }
    // Grabbing is stopped so the queue can be resized, given its mode and reset before grabbing
    // restarts.
    if (set->IsGrabbing(channel)) {
        set->StopGrabbing(channel);
    }
    // A continuous run keeps the queue the user set (at least 4 buffers):
    // with one buffer, every frame that began while the worker copied the
    // last one out, or that came during a stall of the disk, was lost though
    // the disk kept up with the camera.
    if (m_bIsFixed) {
        // For example, a fixed run of 100 images gets a queue of 100 buffers, which is set back to
        // queueSize afterwards.
        queue.SetQueueSize(m_nImgCount);
    }
    // A fixed run keeps the first frames that fill the queue: frames that
    // find it full wait for none and are let go, instead of replacing frames
    // the run has not saved yet.
    if (m_bIsFixed) {
        queue.SetQueueMode(KvBufferQueue::DROP_NEW);
    }
    queue.Reset();
    // If grabbing cannot restart, the error goes into result, and the restore steps below still
    // run.
    if (set->StartGrabbing(channel, queue, 0) != KvCode::OK) {
        result.m_nCode = KvCode::GENERIC;
        result.m_sError = set->GetInfoString().str();
    } else {
        started = true;
        // A fixed run shows the number saved out of m_nImgCount; a continuous run, with range
        // 0..0, shows a busy indicator.
        m_pProgress->setRange(0, m_bIsFixed ? static_cast<int>(m_nImgCount) : 0);
        m_pProgress->setValue(0);
        QEventLoop loop;
        KvSavingRun run{format,      m_Entries[CheckedIndex()].m_sLocation,
                        m_bIsFixed,  m_nImgCount,
                        m_bRightPad, m_pIdList.get()};
        // Both callbacks use queued invocations, so the progress value and the loop's quit take
        // effect in the thread that owns those objects, through its event loop.
        m_pThread = std::make_unique<SavingThread>(
            queue, frames, run, format == KvSavingFormat::Movie ? movie : nullptr,
            [this](uint32_t saved) {
                QMetaObject::invokeMethod(m_pProgress, "setValue", Qt::QueuedConnection,
                                          Q_ARG(int, static_cast<int>(saved)));
            },
            [&loop] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); });
        UpdateControls();
        m_pStop->setFocus();
        // The filter lives on the stack and is removed before it goes out of scope.
        EscapeFilter escape(loop);
        qApp->installEventFilter(&escape);
        // Waits in a nested event loop, which keeps the program responsive, until the done
        // callback or Escape quits it.
        if (m_pThread->IsRunning()) {
            loop.exec();
        }
        qApp->removeEventFilter(&escape);
        // Every way out of the wait asks the thread to stop and waits for it, so the result read
        // next is final.
        m_pThread->StopThread();
        m_pThread->Wait();
        result = m_pThread->GetResult();
    }
    // The end of a run: grabbing goes on, everything else as it was. A
    // movie whose run never started is not kept.
    m_pThread.reset();
    m_pIdList.reset();
    if (format == KvSavingFormat::Movie && movie != nullptr) {
        // started means grabbing restarted, not that any frame was saved.
        started ? movie->Stop() : movie->Discard();
    }
    settings.m_bDisplayEnabled = displayEnabled;
    if (displayed) {
        App().ReopenChannelDisplay(channel);
    }
    // The queue gets back the size and mode it had before the run.
    queue.SetQueueSize(queueSize);
    queue.SetQueueMode(queueMode);
    m_pProgress->setRange(0, 1);
    m_pProgress->setValue(0);
    UpdateControls();
    m_pStart->setFocus();
    if (result.m_nCode != KvCode::OK) {
        // After a started run, the message says how many frames were saved before the error, as in
        // "Frame saving stopped after 12 frame(s): " followed by the error text.
        Warn((started
                  ? "Frame saving stopped after " + std::to_string(result.m_nSaved) + " frame(s): "
                  : std::string()) +
                 result.m_sError,
             "Error!");
    } else if (!result.m_Warnings.empty()) {
        // The warnings of a successful run are shown together, one per line.
        std::string text;
        for (const std::string& line : result.m_Warnings) {
            text += line + "\n";
        }
        Warn(text, "Warning!");
    }
}

// Only asks the thread to stop; the cleanup and any message come from OnStart once its wait ends.
void KvFrameSavingDlg::OnStop() {
    if (m_pThread) {
        m_pThread->StopThread();
    }
}
