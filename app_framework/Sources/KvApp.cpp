/*
 * KvApp owns the application's lifetime. It loads settings in the constructor and saves them in
 * the destructor, Start builds the page sheet, and it holds the device set, the display, a lazily
 * made image queue per channel and the memory manager. Run calls Start, runs the sheet modally,
 * and then Finish writes the last-config file when settings reuse is on. A queue gets the memory
 * manager only when it is created, so a queue made before CreateMemoryManager keeps none. Swapping
 * the device set and tearing down both stop grabbing channels first, and the destructor releases
 * the display and device set before the queues, with the memory manager last.
 */
#include "KvApp.h"

#include <sys/sysinfo.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include "KvAppPage.h"
#include "KvCommandLine.h"
#include "KvHighMemoryManager.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"
#include "KvPropertySheet.h"
#include "KvQtSettings.h"
#include "KvSimpleMemoryManager.h"

namespace {

// An empty folder option falls back to the user's generic config location.
QString ConfigFolder(const QString& given) {
    return given.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           : given;
}

// Reports at least 1, so Load gets a nonzero display count even when Qt lists no screens.
uint32_t DisplayCount() {
    return static_cast<uint32_t>(std::max<qsizetype>(1, QGuiApplication::screens().size()));
}

}  // namespace

KvApp::KvApp(KvAppOptions options) : m_Options(std::move(options)) {
    const QString folder = ConfigFolder(m_Options.m_sConfigFolder);
    // The INI path is set before KvQtSettings is made, so the store is created under the chosen
    // folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    m_pStore = std::make_unique<KvQtSettings>(KV_COMPANY_NAME, m_Options.m_sTitle.toStdString());
    m_Settings.Load(*m_pStore, DisplayCount(), m_Options.m_eSettingsKeys);
    // Example: folder /home/u/.config and title Viewer give /home/u/.config/KV_COMPANY_NAME's
    // value/Viewer/last_config.xml.
    m_sLastConfigPath =
        QDir(folder).filePath(QStringLiteral("%1/%2/last_config.xml")
                                  .arg(QString::fromUtf8(KV_COMPANY_NAME), m_Options.m_sTitle));
}

KvApp::~KvApp() {
    CloseToolWindows();
    // The sheet lets its pages go without asking them; the pages then write
    // their own sections, and the application its values.
    m_pSheet.reset();
    m_Pages.clear();
    m_Settings.Save(*m_pStore, m_Options.m_eSettingsKeys);
    m_pStore->Flush();
    // Nothing may still grab into, or show, a queue that goes away: grabbing
    // stops, the display closes and the device set goes (its channels abort
    // every receive still armed, such as one a failed grab left behind) before
    // the queues are deleted.
    for (const auto& [channel, buffer] : m_Buffers) {
        if (m_pDeviceSet && m_pDeviceSet->IsGrabbing(channel)) {
            m_pDeviceSet->StopGrabbing(channel);
        }
    }
    CloseDisplayWindow();
    m_pDisplay.reset();
    m_pDeviceSet.reset();
    m_Buffers.clear();
    // The memory manager is released last, after the queues that were given it at creation.
    m_pMemoryManager.reset();
}

// Builds the sheet first so a start-up Options dialog has a parent. It then creates the memory
// manager from the possibly edited settings, loads a configuration and adds the pages.
void KvApp::Start(const QStringList& args) {
    QCoreApplication::setApplicationName(m_Options.m_sTitle);
    if (!m_Options.m_sHelpFile.isEmpty()) {
        m_sHelpPath = QDir(QCoreApplication::applicationDirPath()).filePath(m_Options.m_sHelpFile);
    }
    const KvCommandLine line = KvCommandLine::Parse(args);
    BuildSheet();
    // Options opens at start-up when the command line asks for it or when Ctrl is held.
    if (line.m_bOptions || (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0) {
        OnOptions(true);
    }
    // Only Tessary has a medium mode: its stored value, or the one the
    // start-up Options just chose.
    if (m_Options.m_eSettingsKeys != KvSettingsKeys::Tessary) {
        m_Settings.m_bMediumMode = false;
    }
    CreateMemoryManager();
    // Stays true unless the command line names a file, even when reuse is off and nothing is
    // loaded.
    m_bLastConfig = true;
    if (!line.m_sFileName.isEmpty()) {
        m_bLastConfig = false;
        LoadStartupFile(line.m_sFileName, false);
    } else if (m_Settings.m_bReuseLastSettings) {
        LoadStartupFile(m_sLastConfigPath, true);
    }
    for (const KvPageEntry& entry : m_Options.m_Pages) {
        // A page the program's settings leave out is not made.
        if (std::unique_ptr<KvAppPage> page = entry.m_Create(*this)) {
            m_Pages.push_back({entry, std::move(page)});
            m_pSheet->AddPage(m_Pages.back().m_pPage.get());
        }
    }
    m_bStarted = true;
    UpdateMenu();
    m_pSheet->show();
}

// Save runs with m_sCurrentFile set to the last-config path while m_sLastConfigPath is empty and
// m_bLastConfig is false; the path is put back afterwards.
void KvApp::Finish() {
    if (!m_Settings.m_bReuseLastSettings) {
        return;
    }
    // Whatever file was open, the configuration goes to last_config.xml.
    m_sCurrentFile = m_sLastConfigPath;
    const QString lastPath = m_sLastConfigPath;
    m_sLastConfigPath.clear();
    m_bLastConfig = false;
    Save();
    m_sLastConfigPath = lastPath;
}

int KvApp::Run(const QStringList& args) {
    Start(args);
    m_pSheet->exec();
    Finish();
    // Always returns 0, whatever happened in the sheet.
    return 0;
}

// A fixed simple count from the options takes precedence over the settings. A high memory manager
// that fails to start leaves no manager at all, so later queues get none.
void KvApp::CreateMemoryManager() {
    if (m_Options.m_nFixedSimpleMemoryCount != 0) {
        m_pMemoryManager =
            std::make_unique<KvSimpleMemoryManager>(m_Options.m_nFixedSimpleMemoryCount);
        return;
    }
    if (m_Settings.m_bHighMemoryManager) {
        auto manager = std::make_unique<KvHighMemoryManager>(m_Settings.m_nHighMemoryFirstID,
                                                             m_Settings.m_nHighMemoryLastID,
                                                             m_Settings.m_bHighMemoryDeleteBuffers);
        if (manager->Start() == KvCode::OK) {
            m_pMemoryManager = std::move(manager);
        } else {
            Message(
                "The High Memory Manager could not be started!\nit will be disabled "
                "temporalily, please check the High Memory Driver status.");
        }
        return;
    }
    m_pMemoryManager = std::make_unique<KvSimpleMemoryManager>(m_Settings.m_nSimpleMemoryMaxCount);
}

// Passing null while there is no set does nothing. Otherwise tool windows close, pages are told
// the set is leaving, grabbing stops on every channel that has a queue, the set is swapped and
// pages are told again.
void KvApp::SetDeviceSet(std::unique_ptr<DeviceSet> set) {
    if (!set && !m_pDeviceSet) {
        return;
    }
    // Nothing may grab into a queue for, or still work on, a device that
    // goes away.
    CloseToolWindows();
    for (PageSlot& slot : m_Pages) {
        slot.m_pPage->OnDeviceSetLeaving();
    }
    if (m_pDeviceSet) {
        for (const auto& [channel, buffer] : m_Buffers) {
            if (m_pDeviceSet->IsGrabbing(channel)) {
                m_pDeviceSet->StopGrabbing(channel);
            }
        }
    }
    m_pDeviceSet = std::move(set);
    for (PageSlot& slot : m_Pages) {
        slot.m_pPage->OnDeviceSetChanged();
    }
    emit DeviceSetChanged();
}

// New queues start as 1x1 GRAY8 with the current queue size and drop mode; ApplyQueueSettings
// later updates queues that already exist.
KvImageBuffer* KvApp::GetImageBuffer(uint32_t channel) {
    auto it = m_Buffers.find(channel);
    if (it == m_Buffers.end()) {
        auto buffer = std::make_unique<KvImageBuffer>(
            1, 1, KvPixelID::GRAY8, m_Settings.m_nBufferQueueSize,
            m_Settings.m_bBufferQueueMode ? KvBufferQueue::DROP_NEW : KvBufferQueue::DROP_OLDEST);
        if (m_pMemoryManager) {
            buffer->SetMemoryManager(m_pMemoryManager.get());
        }
        it = m_Buffers.emplace(channel, std::move(buffer)).first;
    }
    return it->second.get();
}

void KvApp::ApplyQueueSettings(uint32_t queueSize, bool dropNewFrames) {
    for (const auto& [channel, buffer] : m_Buffers) {
        buffer->SetQueueSize(queueSize);
        buffer->SetQueueMode(dropNewFrames ? KvBufferQueue::DROP_NEW : KvBufferQueue::DROP_OLDEST);
    }
}

// Returns 1 only when the user refuses to go on. Queues are created for every channel as a side
// effect. Example: 4 channels of 100 buffers of 5 MB need 2000 MB; with 8000 MB available at 75%
// (6000 MB) it passes silently.
int KvApp::CheckQueueMemory() {
    const uint32_t channels = m_pDeviceSet ? m_pDeviceSet->GetChannelCount() : 0;
    if (channels == 0) {
        return 0;
    }
    uint64_t needed = 0;
    for (uint32_t channel = 0; channel < channels; ++channel) {
        const KvImageBuffer* buffer = GetImageBuffer(channel);
        needed += uint64_t{buffer->GetQueueSize()} * buffer->GetBufferSize();
    }
    struct sysinfo memory {};
    if (sysinfo(&memory) != 0) {
        return 0;
    }
    // Free plus buffer RAM in bytes. Dividing by 100 before multiplying by percent rounds the
    // limit down to whole hundredths.
    const uint64_t available = (uint64_t{memory.freeram} + memory.bufferram) * memory.mem_unit;
    const uint32_t percent =
        m_Options.m_eSettingsKeys == KvSettingsKeys::Tessary ? m_Settings.m_nMemoryThreshold : 75;
    if (needed > available / 100 * percent &&
        Message(KvString::Format("The specified queue size exceeds %u%% of the available "
                                 "physical memory!\nContinue anyway?",
                                 percent),
                KvMB::YESNO | KvMB::ICONWARNING) == KvID::NO) {
        return 1;
    }
    return 0;
}

// The vector index is the channel number. Each entry records whether that channel was shown and
// grabbing before it was closed or stopped, so RestartChannels restores exactly those.
std::vector<KvChannelState> KvApp::StopChannels() {
    std::vector<KvChannelState> states;
    const uint32_t channels = m_pDeviceSet ? m_pDeviceSet->GetChannelCount() : 0;
    for (uint32_t channel = 0; channel < channels; ++channel) {
        KvChannelState state;
        state.m_bDisplayed = DisplayShowsChannel(channel);
        if (state.m_bDisplayed) {
            CloseChannelDisplay(channel);
        }
        state.m_bGrabbing = m_pDeviceSet->IsGrabbing(channel);
        if (state.m_bGrabbing) {
            m_pDeviceSet->StopGrabbing(channel);
        }
        states.push_back(state);
    }
    return states;
}

void KvApp::RestartChannels(const std::vector<KvChannelState>& states) {
    if (!m_pDeviceSet) {
        return;
    }
    for (uint32_t channel = 0; channel < states.size(); ++channel) {
        if (states[channel].m_bGrabbing) {
            // Restarted grabs use flags 0, whatever flags the original start used.
            m_pDeviceSet->StartGrabbing(channel, *GetImageBuffer(channel), 0);
        }
        if (states[channel].m_bDisplayed) {
            ReopenChannelDisplay(channel);
        }
    }
}

KvAppPage* KvApp::GetPage(KvPageRole role) const {
    for (const PageSlot& slot : m_Pages) {
        if (slot.m_Entry.m_eRole == role) {
            return slot.m_pPage.get();
        }
    }
    return nullptr;
}

bool KvApp::IsPageShown(KvPageRole role) const {
    const KvAppPage* page = GetPage(role);
    return page && m_pSheet->GetPageIndex(page) >= 0;
}

bool KvApp::ShowPage(KvPageRole role) {
    KvAppPage* page = GetPage(role);
    return page && m_pSheet->SetActivePage(page);
}

// Walks the pages in their declared order, counting those currently in the sheet, so a re-shown
// configurator page returns to its relative position.
void KvApp::SetConfiguratorPagesShown(bool shown) {
    int position = 0;  // where the next page shown goes
    for (PageSlot& slot : m_Pages) {
        KvAppPage* page = slot.m_pPage.get();
        const bool inSheet = m_pSheet->GetPageIndex(page) >= 0;
        if (slot.m_Entry.m_bConfiguratorMode && inSheet != shown) {
            if (shown) {
                m_pSheet->InsertPage(position, page);
            } else {
                m_pSheet->RemovePage(page);
            }
        }
        if (m_pSheet->GetPageIndex(page) >= 0) {
            ++position;
        }
    }
}

// Returns the button id from KvMessageBox, which callers compare against KvID values.
int KvApp::Message(const KvString& text, uint32_t style) const {
    return KvMessageBox(text.view(), m_Options.m_sTitle.toStdString(), style);
}
