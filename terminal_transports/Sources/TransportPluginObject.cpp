/*
 * Implements the COM objects of a transport library. The plug-in object persists the settings
 * through a property bag and makes a transport and a settings page that share its single
 * TransportSettings, so values loaded or applied reach the connection at the transport's next
 * Open. The transport forwards SendData and ReceiveData to the connection made by ThisTransport(),
 * keeping it alive for a running transfer even while Close runs. The exported functions hand out
 * the class object and register it.
 */
#include "ComRegistry.h"
#include "ComServer.h"
#include "TelvaneArrays.h"
#include "TransportObjects.h"

namespace {
// Copies text into a newly allocated BSTR; a null result from the allocator is reported as
// E_OUTOFMEMORY.
HRESULT Name(const std::string& text, BSTR* name) {
    if (!name) {
        return E_POINTER;
    }
    *name = ComAllocBstr(text);
    return *name ? S_OK : E_OUTOFMEMORY;
}
}  // namespace

HRESULT TransportPluginObject::GetObjectID(GUID* id) {
    if (!id) {
        return E_POINTER;
    }
    *id = ThisTransport().m_PluginObjectId;
    return S_OK;
}

HRESULT TransportPluginObject::GetObjectName(BSTR* name) {
    return Name(ThisTransport().m_sPluginName, name);
}

HRESULT TransportPluginObject::GetClassID(CLSID* clsid) {
    if (!clsid) {
        return E_POINTER;
    }
    *clsid = ThisTransport().m_Clsid;
    return S_OK;
}

HRESULT TransportPluginObject::InitNew() {
    return S_OK;  // the defaults are set when the object is made
}

// A setting missing from the project keeps its default.
HRESULT TransportPluginObject::Load(IPropertyBag* bag, IErrorLog* log) {
    if (!bag) {
        return E_POINTER;
    }
    // Starts from the current values, so a setting the bag leaves null or empty keeps what it had;
    // nothing is stored until every setting has been read.
    TransportValues values = m_pSettings->Get();
    for (const TransportSetting& setting : ThisTransport().m_Settings) {
        const std::u16string name = ComUtf8ToUtf16(setting.m_sName);
        VARIANT value;
        // A failed read returns at once, leaving the shared settings as they were.
        if (const HRESULT hr = bag->Read(name.c_str(), &value, log); FAILED(hr)) {
            return hr;
        }
        if (value.vt == VT_BSTR) {
            values[setting.m_sName] = ComBstrToUtf8(value.bstrVal);
        } else if (value.vt != VT_NULL && value.vt != VT_EMPTY) {
            VariantClear(&value);
            return E_INVALIDARG;
        }
        VariantClear(&value);
    }
    m_pSettings->Set(std::move(values));
    return S_OK;
}

HRESULT TransportPluginObject::Save(IPropertyBag* bag, int32_t, int32_t) {
    if (!bag) {
        return E_POINTER;
    }
    const TransportValues values = m_pSettings->Get();
    for (const TransportSetting& setting : ThisTransport().m_Settings) {
        const std::u16string name = ComUtf8ToUtf16(setting.m_sName);
        VARIANT value;
        value.vt = VT_BSTR;
        // at() finds every name because the map starts from TransportDefaults and each later Set
        // keeps all keys.
        value.bstrVal = ComAllocBstr(values.at(setting.m_sName));
        const HRESULT hr = bag->Write(name.c_str(), &value);
        VariantClear(&value);
        // Stops at the first failed write; settings written before it stay in the bag.
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

HRESULT TransportPluginObject::CreatePluginTransports(INTERFACE_ARRAY** result) {
    // Each transport gets the same settings object as this plug-in, so it opens with whatever was
    // last loaded or applied.
    ComPtr<TransportObject> transport(new (std::nothrow) TransportObject(m_pSettings));
    if (!transport) {
        return E_OUTOFMEMORY;
    }
    return TelvaneMakeArray({static_cast<IPluginTransport*>(transport.Get())}, result);
}

HRESULT TransportPluginObject::CreatePluginProps(INTERFACE_ARRAY** result) {
    ComPtr<TransportPageObject> page(new (std::nothrow) TransportPageObject(m_pSettings));
    if (!page) {
        return E_OUTOFMEMORY;
    }
    return TelvaneMakeArray({static_cast<IPluginProps*>(page.Get())}, result);
}

void* TransportPluginObject::Find(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_ITerminalPlugin || iid == IID_IPluginObject) {
        return static_cast<ITerminalPlugin*>(this);
    }
    if (iid == IID_IPersistPropertyBag || iid == IID_IPersist) {
        return static_cast<IPersistPropertyBag*>(this);
    }
    if (iid == IID_IPluginTransportFactory) {
        return static_cast<IPluginTransportFactory*>(this);
    }
    if (iid == IID_IPluginPropsFactory) {
        return static_cast<IPluginPropsFactory*>(this);
    }
    return nullptr;
}

// ---- transport ---------------------------------------------------------------------

TransportObject::TransportObject(std::shared_ptr<TransportSettings> settings)
    : m_pSettings(std::move(settings)) {}

TransportObject::~TransportObject() {
    Close();
}

HRESULT TransportObject::GetObjectID(GUID* id) {
    if (!id) {
        return E_POINTER;
    }
    *id = ThisTransport().m_TransportId;
    return S_OK;
}

HRESULT TransportObject::GetObjectName(BSTR* name) {
    return Name(ThisTransport().m_sTransportName, name);
}

HRESULT TransportObject::Open() {
    std::lock_guard lock(m_mOpen);
    // A second Open on an open transport leaves the connection alone and reports S_FALSE.
    if (m_pConnection) {
        return S_FALSE;
    }
    std::shared_ptr<TransportConnection> connection = ThisTransport().m_fMakeConnection();
    // The settings are copied at this moment; a connection that fails to open is dropped and the
    // transport stays closed.
    const HRESULT hr = connection->Open(m_pSettings->Get());
    if (SUCCEEDED(hr)) {
        m_pConnection = std::move(connection);
    }
    return hr;
}

HRESULT TransportObject::Close() {
    std::shared_ptr<TransportConnection> connection;
    {
        std::lock_guard lock(m_mOpen);
        // Takes the connection out under the lock, so IsOpen and new transfers see it closed at
        // once, then closes it outside the lock.
        connection = std::move(m_pConnection);
    }
    if (connection) {
        // A transfer still running holds its own reference and ends first.
        connection->Close();
    }
    return S_OK;
}

HRESULT TransportObject::IsOpen() {
    std::lock_guard lock(m_mOpen);
    return m_pConnection ? S_OK : S_FALSE;
}

// Copies the pointer under the lock; the transfer then runs without the lock, which lets a send
// and a receive proceed together.
std::shared_ptr<TransportConnection> TransportObject::ForTransfer(unsigned int* length) {
    std::lock_guard lock(m_mOpen);
    if (!m_pConnection) {
        *length = 0;
        ComSetErrorDescription(ThisTransport().m_sTransportName + " is not open.");
    }
    return m_pConnection;
}

HRESULT TransportObject::SendData(unsigned char* data, unsigned int* length, UINT_PTR stopEvent,
                                  DWORD timeoutMs) {
    if (!data || !length) {
        return E_POINTER;
    }
    const std::shared_ptr<TransportConnection> connection = ForTransfer(length);
    // With no connection the caller gets E_HANDLE, *length 0 and a description saying the
    // transport is not open.
    return connection ? connection->Send(data, length, ComEvent::FromHandle(stopEvent), timeoutMs)
                      : E_HANDLE;
}

HRESULT TransportObject::ReceiveData(unsigned char* data, unsigned int* length,
                                     UINT_PTR stopEvent, DWORD timeoutMs,
                                     VARIANT_BOOL waitAll) {
    if (!data || !length) {
        return E_POINTER;
    }
    const std::shared_ptr<TransportConnection> connection = ForTransfer(length);
    // Any VARIANT_BOOL other than VARIANT_FALSE counts as waitAll.
    return connection ? connection->Receive(data, length, ComEvent::FromHandle(stopEvent),
                                            timeoutMs, waitAll != VARIANT_FALSE)
                      : E_HANDLE;
}

void* TransportObject::Find(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IPluginTransport || iid == IID_IPluginObject) {
        return static_cast<IPluginTransport*>(this);
    }
    return nullptr;
}

// ---- the library's exports ------------------------------------------------------------

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    // Only this library's own CLSID gets a class object for TransportPluginObject.
    return ComGetClassObject<TransportPluginObject>(ThisTransport().m_Clsid, clsid, iid, object);
}

COM_EXPORT HRESULT DllCanUnloadNow() {
    return ComCanUnloadNow();
}

COM_EXPORT HRESULT DllRegisterServer() {
    const TransportDescription& self = ThisTransport();
    ComClassEntry entry;
    entry.m_Clsid = self.m_Clsid;
    entry.m_sName = self.m_sPluginName;
    // The library path is looked up from the address of this exported function, so it names the
    // file that holds it.
    entry.m_sLibrary = ComLibraryPathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    entry.m_sThreadingModel = "Apartment";
    entry.m_sProgId = self.m_sProgId;
    // Drops everything from the last dot: a versioned name A.B.1 becomes A.B, and a name with no
    // dot stays whole.
    entry.m_sVersionIndependentProgId = self.m_sProgId.substr(0, self.m_sProgId.rfind('.'));
    entry.m_ImplementedCategories = {CATID_TerminalPlugin};
    return ComRegistry::RegisterClass(entry);
}

COM_EXPORT HRESULT DllUnregisterServer() {
    return ComRegistry::UnregisterClass(ThisTransport().m_Clsid);
}
