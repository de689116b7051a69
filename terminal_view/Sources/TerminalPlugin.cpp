// The plug-in object: settings in the project, the view and page factories,
// and the library's exports.
#include <QApplication>
#include <QIcon>

#include "ComRegistry.h"
#include "ComServer.h"
#include "ScrivelObjects.h"
#include "TelvaneArrays.h"

namespace {

// A null name pointer gives E_POINTER; a failed allocation gives E_OUTOFMEMORY with *name left
// null.
HRESULT NewName(const char* text, BSTR* name) {
    if (!name) {
        return E_POINTER;
    }
    *name = ComAllocBstr(text);
    return *name ? S_OK : E_OUTOFMEMORY;
}

// A value of the type asked for; VT_NULL (nothing stored) reads as 0.
HRESULT ReadValue(IPropertyBag* bag, const char16_t* name, VARTYPE type, VARIANT& value,
                  IErrorLog* log) {
    // Reads the raw value, then converts it into value as the asked type; a stored VT_BSTR "80"
    // asked for as VT_UI4 comes back as 80.
    VARIANT read;
    HRESULT hr = bag->Read(name, &read, log);
    if (FAILED(hr)) {
        return hr;
    }
    // A missing or empty value becomes a zeroed VARIANT of the asked type, so a boolean reads as
    // false and a number as 0 instead of failing.
    if (read.vt == VT_NULL || read.vt == VT_EMPTY) {
        value = VARIANT();
        value.vt = type;
        return S_OK;
    }
    // A value that cannot be converted returns that failure to Load; read is cleared either way,
    // so what it holds is freed.
    hr = VariantChangeType(&value, &read, 0, type);
    VariantClear(&read);
    return hr;
}

}  // namespace

HRESULT TerminalPlugin::GetObjectID(GUID* id) {
    if (!id) {
        return E_POINTER;
    }
    *id = TERMINAL_PLUGIN_ID;
    return S_OK;
}

HRESULT TerminalPlugin::GetObjectName(BSTR* name) {
    return NewName("Telvane Terminal View plug-in", name);
}

HRESULT TerminalPlugin::GetClassID(CLSID* clsid) {
    if (!clsid) {
        return E_POINTER;
    }
    *clsid = CLSID_TerminalPlugin;
    return S_OK;
}

HRESULT TerminalPlugin::InitNew() {
    return S_OK;  // the defaults are set when the object is made
}

HRESULT TerminalPlugin::Load(IPropertyBag* bag, IErrorLog* log) {
    if (!bag) {
        return E_POINTER;
    }
    // Starts from the hub's current settings so fields not read here keep their values. Any failed
    // read returns before Apply, so the hub never sees a half-loaded set.
    TerminalSettings settings = m_pSettings->Get();
    VARIANT value;
    HRESULT hr;
    if (FAILED(hr = ReadValue(bag, u"WrapLines", VT_BOOL, value, log))) return hr;
    settings.m_bWrapLines = value.boolVal != VARIANT_FALSE;
    if (FAILED(hr = ReadValue(bag, u"TerminalWidth", VT_UI4, value, log))) return hr;
    settings.m_nTerminalWidth = value.ulVal;
    VARIANT face;
    // The face is read without ReadValue because it must be a string. VT_BSTR is kept up to 31
    // characters, VT_NULL clears it, and any other type, VT_EMPTY included, fails with
    // E_INVALIDARG.
    if (FAILED(hr = bag->Read(u"FontFace", &face, log))) return hr;
    if (face.vt == VT_BSTR) {
        settings.m_sFontFace = QString::fromStdString(ComBstrToUtf8(face.bstrVal)).left(31);
    } else if (face.vt == VT_NULL) {
        settings.m_sFontFace.clear();
    } else {
        VariantClear(&face);
        return E_INVALIDARG;
    }
    VariantClear(&face);
    if (FAILED(hr = ReadValue(bag, u"FontScript", VT_UI1, value, log))) return hr;
    settings.m_nFontScript = value.bVal;
    // Size and weight are signed 32-bit values; the props page stores the size as a negative pixel
    // height.
    if (FAILED(hr = ReadValue(bag, u"FontSize", VT_I4, value, log))) return hr;
    settings.m_nFontSize = value.lVal;
    if (FAILED(hr = ReadValue(bag, u"FontWeight", VT_I4, value, log))) return hr;
    settings.m_nFontWeight = value.lVal;
    m_pSettings->Apply(settings);
    return S_OK;
}

HRESULT TerminalPlugin::Save(IPropertyBag* bag, int32_t, int32_t) {
    if (!bag) {
        return E_POINTER;
    }
    // Works on a copy taken from the hub. The six values are written in a fixed order, and the
    // loop stops at the first failed Write and returns its result.
    const TerminalSettings settings = m_pSettings->Get();
    VARIANT values[6];
    values[0].vt = VT_BOOL, values[0].boolVal = settings.m_bWrapLines ? VARIANT_TRUE : VARIANT_FALSE;
    values[1].vt = VT_UI4, values[1].ulVal = settings.m_nTerminalWidth;
    values[2].vt = VT_BSTR, values[2].bstrVal = ComAllocBstr(settings.m_sFontFace.toStdString());
    values[3].vt = VT_UI1, values[3].bVal = settings.m_nFontScript;
    values[4].vt = VT_I4, values[4].lVal = settings.m_nFontSize;
    values[5].vt = VT_I4, values[5].lVal = settings.m_nFontWeight;
    const char16_t* names[6] = {u"WrapLines",  u"TerminalWidth", u"FontFace",
                                u"FontScript", u"FontSize",      u"FontWeight"};
    HRESULT hr = S_OK;
    for (int i = 0; i < 6 && SUCCEEDED(hr); ++i) {
        hr = bag->Write(names[i], &values[i]);
    }
    // Only the face entry holds allocated memory, so it is the only one cleared.
    VariantClear(&values[2]);
    return hr;
}

HRESULT TerminalPlugin::CreatePluginViews(INTERFACE_ARRAY** result) {
    // new with nothrow yields null when allocation fails, which becomes E_OUTOFMEMORY. Each call
    // makes a new view that shares this object's settings hub.
    ComPtr<TerminalView> view(new (std::nothrow) TerminalView(m_pSettings));
    if (!view) {
        return E_OUTOFMEMORY;
    }
    return TelvaneMakeArray({static_cast<IPluginView*>(view.Get())}, result);
}

HRESULT TerminalPlugin::CreatePluginProps(INTERFACE_ARRAY** result) {
    ComPtr<TerminalViewProps> page(new (std::nothrow) TerminalViewProps(m_pSettings));
    if (!page) {
        return E_OUTOFMEMORY;
    }
    return TelvaneMakeArray({static_cast<IPluginProps*>(page.Get())}, result);
}

// IUnknown and IPluginObject resolve to the ITerminalPlugin base, and IPersist resolves to
// IPersistPropertyBag; any other interface gives nullptr.
void* TerminalPlugin::Find(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_ITerminalPlugin || iid == IID_IPluginObject) {
        return static_cast<ITerminalPlugin*>(this);
    }
    if (iid == IID_IPersistPropertyBag || iid == IID_IPersist) {
        return static_cast<IPersistPropertyBag*>(this);
    }
    if (iid == IID_IPluginViewFactory) {
        return static_cast<IPluginViewFactory*>(this);
    }
    if (iid == IID_IPluginPropsFactory) {
        return static_cast<IPluginPropsFactory*>(this);
    }
    return nullptr;
}

// ---- the library's exports ------------------------------------------------------------

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    // Passes CLSID_TerminalPlugin as the one class this library offers, together with the
    // requested clsid and interface.
    return ComGetClassObject<TerminalPlugin>(CLSID_TerminalPlugin, clsid, iid, object);
}

COM_EXPORT HRESULT DllCanUnloadNow() {
    return ComCanUnloadNow();
}

COM_EXPORT HRESULT DllRegisterServer() {
    // The path of this library is found from the address of one of its own functions. It serves as
    // both the class's library and the type library's path.
    const std::string library = ComLibraryPathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    ComClassEntry entry;
    entry.m_Clsid = CLSID_TerminalPlugin;
    entry.m_sName = "Terminal view plug-in";
    entry.m_sLibrary = library;
    entry.m_sThreadingModel = "Apartment";
    entry.m_sProgId = "TelvaneScrivel.TerminalPlugin.1";
    entry.m_sVersionIndependentProgId = "TelvaneScrivel.TerminalPlugin";
    entry.m_ImplementedCategories = {CATID_TerminalPlugin};
    // The type library is registered only after the class has registered successfully; the first
    // failure is the result returned.
    HRESULT hr = ComRegistry::RegisterClass(entry);
    if (SUCCEEDED(hr)) {
        ComTypeLibEntry typeLib;
        typeLib.m_Libid = LIBID_TelvaneScrivel;
        typeLib.m_sName = "TelvaneScrivel";
        typeLib.m_nLocale = 0;
        typeLib.m_sHelpString = "Terminal view plug-in 1.0 Type Library";
        typeLib.m_sPath = library;
        hr = ComRegistry::RegisterTypeLib(typeLib);
    }
    return hr;
}

COM_EXPORT HRESULT DllUnregisterServer() {
    // Only the result of unregistering the class is returned.
    ComRegistry::UnregisterTypeLib(LIBID_TelvaneScrivel);
    return ComRegistry::UnregisterClass(CLSID_TerminalPlugin);
}
