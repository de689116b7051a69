#include "KovraGEVDemo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "CTerminal.h"
#include "KvAcquisitionPage.h"
#include "KvApp.h"
#include "KvAppCommands.h"
#include "KvDeviceFinder.h"
#include "KvDialogHook.h"
#include "KvDisplayEx.h"
#include "KvExternalProgramPage.h"
#include "KvPerfMonitor.h"
#include "KvPropertySheet.h"
#include "KvUiIds.h"

namespace {

constexpr int TICK_MS = 200;
// Detection, the camera's identification over its console and the
// connection take a few seconds; a run that is not acquiring after this
// long will not.
constexpr qint64 START_DEADLINE_MS = 60000;
// The terminal's answers are in at once; a few more frames reach the display
// in this time.
constexpr int CONFIGURATOR_SETTLE_MS = 2000;

void Say(const QString& text) {
    std::fprintf(stderr, "KovraGEV: %s\n", text.toUtf8().constData());
}

}  // namespace

bool KovraGEVDemoOptions::Parse(QStringList& args, QString& error) {
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool valued = arg == "--device" || arg == "--snapshot" || arg == "--seconds";
        if (valued && i + 1 >= args.size()) {
            error = arg + " needs a value";
            return false;
        }
        if (arg == "--device") {
            m_sDevice = args[++i];
        } else if (arg == "--snapshot") {
            m_sSnapshotDir = args[++i];
        } else if (arg == "--seconds") {
            bool number = false;
            m_nSeconds = args[++i].toInt(&number);
            if (!number || m_nSeconds < 1) {
                error = "--seconds needs a whole number of seconds, at least 1";
                return false;
            }
        } else if (arg == "--acquire") {
            m_bAcquire = true;
        } else {
            rest << arg;
        }
    }
    if (!m_sSnapshotDir.isEmpty()) {
        m_bAcquire = true;  // a snapshot is of a running acquisition
    }
    args = rest;
    return true;
}

KovraGEVDemo::KovraGEVDemo(KvApp& app, KovraGEVDemoOptions options)
    : m_App(app), m_Options(std::move(options)) {
    if (!m_Options.m_sDevice.isEmpty()) {
        // The device the user would pick in the detection dialog, asked by
        // unicast at its address. Without it the run cannot go on.
        m_pDeviceAnswer = std::make_unique<KvDialogHandlerScope>(
            KV_DIALOG_SELECT_DEVICE, [this](const KvDialogRequest& request) {
                auto* entry = static_cast<KvDeviceRecord*>(request.m_pData);
                KvDeviceFinder finder;
                KvFindOptions find;
                find.m_Addresses = {KvString(m_Options.m_sDevice.toStdString())};
                std::vector<KvDeviceRecord> found;
                if (finder.Find(find, found) != KvCode::OK || found.empty()) {
                    QMetaObject::invokeMethod(
                        this, [this] { Fail("no device answers at " + m_Options.m_sDevice); },
                        Qt::QueuedConnection);
                    return KvResult(KvCode::ABORTED);
                }
                *entry = found.front();
                return KvResult(KvCode::OK);
            });
    }
    if (!m_Options.m_sSnapshotDir.isEmpty() && !QDir().mkpath(m_Options.m_sSnapshotDir)) {
        // Once the main sheet runs, so that ending its loop ends the program.
        QMetaObject::invokeMethod(
            this, [this] { Fail("cannot make the folder " + m_Options.m_sSnapshotDir); },
            Qt::QueuedConnection);
        return;
    }
    m_Since.start();
    m_Timer.setInterval(TICK_MS);
    connect(&m_Timer, &QTimer::timeout, this, &KovraGEVDemo::Tick);
    m_Timer.start();
}

KovraGEVDemo::~KovraGEVDemo() = default;

void KovraGEVDemo::Tick() {
    if (!m_Options.m_bAcquire) {
        m_Timer.stop();
        return;
    }
    if (!m_bStarted) {
        StartAcquisition();
        return;
    }
    if (m_Options.m_sSnapshotDir.isEmpty()) {
        m_Timer.stop();
        return;
    }
    if (m_Since.elapsed() / 1000 > qint64(m_SavedFrames.size())) {
        SaveFrame();
    }
    if (m_Since.elapsed() >= qint64(m_Options.m_nSeconds) * 1000) {
        Finish();
    }
}

// Once the program connected: the acquisition page's tab and its Start, as a
// user clicks them. (A camera identified over its console connects through
// the sheet's Apply, which stays on the connection page.)
void KovraGEVDemo::StartAcquisition() {
    auto* page = dynamic_cast<KvAcquisitionPage*>(m_App.GetPage(KvPageRole::Acquisition));
    KvPropertySheet* sheet = m_App.GetSheet();
    if (page && sheet && m_App.GetDeviceSet() && sheet->GetActivePage() != page &&
        !QApplication::activeModalWidget()) {
        m_App.ShowPage(KvPageRole::Acquisition);
    }
    const bool ready = page && sheet && m_App.GetDeviceSet() && sheet->GetActivePage() == page;
    if (!ready) {
        if (m_Since.elapsed() > START_DEADLINE_MS) {
            const QWidget* waiting = QApplication::activeModalWidget();
            Fail(QStringLiteral("not connected and on the acquisition page after %1 s%2")
                     .arg(START_DEADLINE_MS / 1000)
                     .arg(waiting && waiting != sheet
                              ? QStringLiteral(" (waiting in \"%1\")").arg(waiting->windowTitle())
                              : QString()));
        }
        return;
    }
    auto* start = KvFindControl<QPushButton>(page, KvAcquisitionPage::ID_START);
    if (!start || !start->isEnabled()) {
        return;
    }
    start->click();
    if (!page->IsRunning()) {
        Fail("the acquisition did not start");
        return;
    }
    Say("acquiring");
    m_bStarted = true;
    m_Since.restart();
}

// The frame the display shows now, as it shows it, once per image id.
void KovraGEVDemo::SaveFrame() {
    KvDisplayEx* display = m_App.GetDisplay();
    QImage image;
    uint32_t id = 0;
    if (!display || !display->GetShownImage(m_App.GetCurrentChannel(), image, &id) ||
        m_SavedFrames.count(id) != 0) {
        return;
    }
    m_SavedFrames.insert(id);
    image.save(QDir(m_Options.m_sSnapshotDir).filePath(QString::asprintf("frame-%08X.png", id)));
}

QString KovraGEVDemo::Statistics() const {
    QWidget* page = m_App.GetPage(KvPageRole::Acquisition);
    const struct {
        int m_nId;
        const char* m_pLabel;
    } fields[] = {{KvAcquisitionPage::ID_DISPLAY_RATE, "Display Rate"},
                  {KvAcquisitionPage::ID_ACQUISITION_RATE, "Acquisition Rate"},
                  {KvAcquisitionPage::ID_IMAGE_COUNT, "Image Count"},
                  {KvAcquisitionPage::ID_LAST_ERROR, "Last Error"},
                  {KvAcquisitionPage::ID_PLC_INTERRUPTS, "PLC Interrupts"}};
    QString text;
    for (const auto& f : fields) {
        const auto* edit = KvFindControl<QLineEdit>(page, f.m_nId);
        text += QStringLiteral("%1: %2\n").arg(f.m_pLabel, edit ? edit->text() : QString());
    }
    return text;
}

void KovraGEVDemo::Finish() {
    m_Timer.stop();
    KvDisplayEx* display = m_App.GetDisplay();
    const QDir dir(m_Options.m_sSnapshotDir);
    const KvPerfMonitor* shown =
        display ? display->GetPerformanceMonitor(m_App.GetCurrentChannel()) : nullptr;
    const uint64_t frames = shown ? shown->GetImageCount() : 0;
    bool written = m_App.GetSheet()->grab().save(dir.filePath("main-sheet.png"));
    QWidget* window = display ? display->GetWindow() : nullptr;
    written = window && window->grab().save(dir.filePath("display.png")) && written;
    const QString statistics = Statistics();
    QFile file(dir.filePath("statistics.txt"));
    written = file.open(QIODevice::WriteOnly | QIODevice::Text) &&
              file.write(statistics.toUtf8()) == statistics.toUtf8().size() && written;
    file.close();
    std::fputs(statistics.toUtf8().constData(), stdout);
    std::printf("Frames shown: %llu\n", static_cast<unsigned long long>(frames));
    std::fflush(stdout);
    if (!written) {
        Fail("the pictures or the statistics could not be written into " + dir.path());
        return;
    }
    if (frames == 0) {
        Fail("the display showed no frame");
        return;
    }
    ShowConfigurator();
}

// The configurator page, as a user opens it during acquisition, and the
// camera's speed and exposure asked in its terminal, so that the status line
// and the terminal show the camera's answers.
void KovraGEVDemo::ShowConfigurator() {
    const bool shown = m_App.ShowPage(KvPageRole::Configurator);
    auto* page = dynamic_cast<KvExternalProgramPage*>(m_App.GetPage(KvPageRole::Configurator));
    if (!shown || !page || !page->Terminal()) {
        Fail("the configurator page did not open");
        return;
    }
    auto* command = KvFindControl<QLineEdit>(page->Terminal(), CTerminal::ID_COMMAND);
    for (const char* query : {"gcs", "gce"}) {
        command->setText(QString::fromLatin1(query));
        page->Terminal()->RunCommandLine();
    }
    QTimer::singleShot(CONFIGURATOR_SETTLE_MS, this, &KovraGEVDemo::SaveConfigurator);
}

// The main sheet on the configurator page with the display window and its
// newest frame beside it, in one picture.
void KovraGEVDemo::SaveConfigurator() {
    KvDisplayEx* display = m_App.GetDisplay();
    QWidget* window = display ? display->GetWindow() : nullptr;
    const QPixmap sheet = m_App.GetSheet()->grab();
    const QPixmap frame = window ? window->grab() : QPixmap();
    if (frame.isNull()) {
        Fail("the display window could not be pictured beside the configurator");
        return;
    }
    constexpr int GAP = 8;
    QImage picture(sheet.width() + GAP + frame.width(), std::max(sheet.height(), frame.height()),
                   QImage::Format_RGB32);
    picture.fill(QApplication::palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, sheet);
    painter.drawPixmap(sheet.width() + GAP, 0, frame);
    painter.end();
    if (!picture.save(QDir(m_Options.m_sSnapshotDir).filePath("configurator.png"))) {
        Fail("the configurator picture could not be written into " + m_Options.m_sSnapshotDir);
        return;
    }
    if (!SavePages()) {
        Fail("the pictures of the pages could not be written into " + m_Options.m_sSnapshotDir);
        return;
    }
    m_nExitCode = 0;
    m_App.OnCommand(KvCmd::EXIT);
}

// Every page of the sheet as the user finds it after the run, one picture
// each ("page-Image Saving.png"...). The diagnostic page closes the display
// window as it opens, so the pictures are taken last.
bool KovraGEVDemo::SavePages() {
    KvPropertySheet* sheet = m_App.GetSheet();
    const QDir dir(m_Options.m_sSnapshotDir);
    bool written = true;
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
        if (!sheet->SetActivePage(i)) {
            continue;  // a page that will not open now says why itself
        }
        QCoreApplication::processEvents();
        const QString name = sheet->GetPage(i)->GetCaption().remove(QLatin1Char('&'));
        written = sheet->grab().save(dir.filePath("page-" + name + ".png")) && written;
    }
    return written;
}

void KovraGEVDemo::Fail(const QString& why) {
    Say(why);
    m_Timer.stop();
    m_nExitCode = 1;
    // Ends every loop that runs, a dialog's as well as the main sheet's.
    QCoreApplication::exit(1);
}
