// The property page of a transport: one field per setting.
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "TelvaneHandles.h"
#include "TransportObjects.h"

TransportPageObject::TransportPageObject(std::shared_ptr<TransportSettings> settings)
    : m_pSettings(std::move(settings)) {}

TransportPageObject::~TransportPageObject() = default;

HRESULT TransportPageObject::GetObjectID(GUID* id) {
    if (!id) {
        return E_POINTER;
    }
    *id = ThisTransport().m_PageId;
    return S_OK;
}

HRESULT TransportPageObject::GetObjectName(BSTR* name) {
    if (!name) {
        return E_POINTER;
    }
    *name = ComAllocBstr(ThisTransport().m_sPageName);
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT TransportPageObject::GetWindowIcon(HICON* result) {
    if (result) {
        *result = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT TransportPageObject::CreatePluginWindow(HWND parent, HWND* result) {
    if (!result) {
        return E_POINTER;
    }
    // Builds one labelled row per setting in description order, each field filled from the shared
    // settings as they are now.
    auto* window = new QWidget(TelvaneWidget(parent));
    window->setObjectName("TransportSettingsPage");
    auto* form = new QFormLayout(window);
    const TransportValues values = m_pSettings->Get();
    for (const TransportSetting& setting : ThisTransport().m_Settings) {
        // at() finds each name because the shared map always holds every setting's key, starting
        // from the defaults.
        const QString value = QString::fromStdString(values.at(setting.m_sName));
        QWidget* field = nullptr;
        if (setting.m_Choices.empty()) {
            field = new QLineEdit(value, window);  // free text with nothing to offer
        } else {
            auto* list = new QComboBox(window);
            // Editable only when free text is allowed; otherwise the user must pick one of the
            // listed choices.
            list->setEditable(setting.m_bFreeText);
            list->setMinimumContentsLength(18);
            for (const std::string& choice : setting.m_Choices) {
                list->addItem(QString::fromStdString(choice));
            }
            // For a fixed list this selects the item matching the stored value; an editable list
            // shows the value even if it is not among the choices.
            list->setCurrentText(value);
            field = list;
        }
        // Apply finds the field again by this object name, so it must equal the setting name.
        field->setObjectName(QString::fromStdString(setting.m_sName));
        auto* label = new QLabel(QString::fromStdString(setting.m_sLabel), window);
        label->setBuddy(field);
        form->addRow(label, field);
    }
    window->hide();
    // QPointer becomes null when the window is destroyed, which Apply checks.
    m_pWindow = window;
    *result = TelvaneHandle(window);
    return S_OK;
}

HRESULT TransportPageObject::GetPropsType(PROPS_TYPE* result) {
    if (!result) {
        return E_POINTER;
    }
    *result = PT_TRANSPORTPROPS;
    return S_OK;
}

HRESULT TransportPageObject::Apply() {
    // With no window made, or once it is gone, there is nothing to read and the settings stay as
    // they are.
    if (!m_pWindow) {
        return S_OK;
    }
    // Starts from the current values, so a setting whose field is not found keeps its value; each
    // field that is read is trimmed of surrounding spaces.
    TransportValues values = m_pSettings->Get();
    for (const TransportSetting& setting : ThisTransport().m_Settings) {
        const QString name = QString::fromStdString(setting.m_sName);
        if (auto* list = m_pWindow->findChild<QComboBox*>(name)) {
            values[setting.m_sName] = list->currentText().trimmed().toStdString();
        } else if (auto* edit = m_pWindow->findChild<QLineEdit*>(name)) {
            values[setting.m_sName] = edit->text().trimmed().toStdString();
        }
    }
    m_pSettings->Set(std::move(values));
    return S_OK;
}

void* TransportPageObject::Find(REFIID iid) {
    // One interface answers for all four ids.
    if (iid == IID_IUnknown || iid == IID_IPluginProps || iid == IID_IPluginWindow ||
        iid == IID_IPluginObject) {
        return static_cast<IPluginProps*>(this);
    }
    return nullptr;
}
