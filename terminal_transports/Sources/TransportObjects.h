#pragma once
// The three objects of a transport library: the plug-in object (settings in
// the project), the transport (the connection) and the property page.

#include <memory>
#include <mutex>

#include <QPointer>
#include <QWidget>

#include "ComObject.h"
#include "ComPersist.h"
#include "TransportPlugin.h"

// Settings shared by the plug-in object, its transports and its pages.
class TransportSettings {
public:
    TransportSettings() : m_Values(TransportDefaults(ThisTransport().m_Settings)) {}
    TransportValues Get() const {
        std::lock_guard lock(m_mLock);
        return m_Values;
    }
    void Set(TransportValues values) {
        std::lock_guard lock(m_mLock);
        m_Values = std::move(values);
    }

private:
    mutable std::mutex m_mLock;
    TransportValues m_Values;
};

class TransportPluginObject final
    : public ComObject<ITerminalPlugin, IPersistPropertyBag, IPluginTransportFactory,
                       IPluginPropsFactory> {
public:
    HRESULT GetObjectID(GUID* id) override;
    HRESULT GetObjectName(BSTR* name) override;
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT InitNew() override;
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT Save(IPropertyBag* bag, int32_t clearDirty, int32_t saveAll) override;
    HRESULT CreatePluginTransports(INTERFACE_ARRAY** result) override;
    HRESULT CreatePluginProps(INTERFACE_ARRAY** result) override;

protected:
    void* Find(REFIID iid) override;

private:
    std::shared_ptr<TransportSettings> m_pSettings = std::make_shared<TransportSettings>();
};

// The connection behind IPluginTransport. Open takes the settings as they are
// then; a change applies at the next Open.
class TransportObject final : public ComObject<IPluginTransport> {
public:
    explicit TransportObject(std::shared_ptr<TransportSettings> settings);
    ~TransportObject() override;
    HRESULT GetObjectID(GUID* id) override;
    HRESULT GetObjectName(BSTR* name) override;
    HRESULT Open() override;
    HRESULT Close() override;
    HRESULT IsOpen() override;
    HRESULT SendData(unsigned char* data, unsigned int* length, UINT_PTR stopEvent,
                     DWORD timeoutMs) override;
    HRESULT ReceiveData(unsigned char* data, unsigned int* length, UINT_PTR stopEvent,
                        DWORD timeoutMs, VARIANT_BOOL waitAll) override;

protected:
    void* Find(REFIID iid) override;

private:
    // The open connection for one transfer, or null (and *length 0) when closed.
    std::shared_ptr<TransportConnection> ForTransfer(unsigned int* length);

    std::shared_ptr<TransportSettings> m_pSettings;
    // Open and Close exclude each other and the transfers; transfers on the
    // two directions run side by side.
    std::mutex m_mOpen;
    std::shared_ptr<TransportConnection> m_pConnection;
};

class TransportSettingsPage;

class TransportPageObject final : public ComObject<IPluginProps> {
public:
    explicit TransportPageObject(std::shared_ptr<TransportSettings> settings);
    ~TransportPageObject() override;
    HRESULT GetObjectID(GUID* id) override;
    HRESULT GetObjectName(BSTR* name) override;
    HRESULT GetWindowIcon(HICON* result) override;
    HRESULT CreatePluginWindow(HWND parent, HWND* result) override;
    HRESULT GetPropsType(PROPS_TYPE* result) override;
    HRESULT Apply() override;

protected:
    void* Find(REFIID iid) override;

private:
    std::shared_ptr<TransportSettings> m_pSettings;
    // The host destroys the window; the page only watches it.
    QPointer<QWidget> m_pWindow;
};
