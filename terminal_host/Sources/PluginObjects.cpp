/*
 * Wraps the host's COM calls into a plug-in. CreateTerminalPlugin creates the object in-process
 * and, when PersistenceOf finds IPersistPropertyBag, calls InitNew before handing it out. The
 * three Collect functions share one template: it queries a factory interface, calls the factory's
 * create method for an INTERFACE_ARRAY and passes that to TelvaneTakeArray. PluginObjectName and
 * PluginObjectId turn an object's name and ID into optionals, which are empty on null input or a
 * failed call.
 */
#include "PluginObjects.h"

#include "ComServer.h"
#include "TelvaneArrays.h"

HRESULT CreateTerminalPlugin(REFCLSID clsid, ComPtr<ITerminalPlugin>& plugin) {
    // Reset first so that a failure leaves the out-parameter empty rather than holding an earlier
    // plug-in.
    plugin.Reset();
    ComPtr<ITerminalPlugin> created;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITerminalPlugin,
                                  created.PutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    // Objects without IPersistPropertyBag get no InitNew and are still returned.
    if (ComPtr<IPersistPropertyBag> persist = PersistenceOf(created.Get())) {
        // A failed InitNew returns its HRESULT, and the object is released along with `created`.
        if (FAILED(hr = persist->InitNew())) {
            return hr;
        }
    }
    plugin = std::move(created);
    return S_OK;
}

namespace {

// Item is the element interface and Factory the interface queried from the plug-in. Method is a
// Factory member that fills an INTERFACE_ARRAY* and is deduced from the member pointer passed in.
template <typename Item, typename Factory, typename Method>
std::vector<ComPtr<Item>> Collect(ITerminalPlugin* plugin, REFIID factoryIid, Method method,
                                  REFIID itemIid) {
    ComPtr<Factory> factory;
    // A null plug-in, a refused QueryInterface or a success that leaves the factory null all give
    // an empty vector.
    if (!plugin || FAILED(plugin->QueryInterface(factoryIid, factory.PutVoid())) || !factory) {
        return {};
    }
    INTERFACE_ARRAY* array = nullptr;
    if (FAILED((factory.Get()->*method)(&array))) {
        return {};  // a failed call hands nothing out
    }
    return TelvaneTakeArray<Item>(array, itemIid);
}

}  // namespace

std::vector<ComPtr<IPluginView>> CollectViews(ITerminalPlugin* plugin) {
    return Collect<IPluginView, IPluginViewFactory>(
        plugin, IID_IPluginViewFactory, &IPluginViewFactory::CreatePluginViews, IID_IPluginView);
}

std::vector<ComPtr<IPluginTransport>> CollectTransports(ITerminalPlugin* plugin) {
    return Collect<IPluginTransport, IPluginTransportFactory>(
        plugin, IID_IPluginTransportFactory, &IPluginTransportFactory::CreatePluginTransports,
        IID_IPluginTransport);
}

std::vector<ComPtr<IPluginProps>> CollectPropertyPages(ITerminalPlugin* plugin) {
    return Collect<IPluginProps, IPluginPropsFactory>(plugin, IID_IPluginPropsFactory,
                                                      &IPluginPropsFactory::CreatePluginProps,
                                                      IID_IPluginProps);
}

std::optional<std::string> PluginObjectName(IPluginObject* object) {
    BSTR name = nullptr;
    // The call may have set name before failing, so it is freed on this path too; SysFreeString
    // accepts null.
    if (!object || FAILED(object->GetObjectName(&name))) {
        SysFreeString(name);
        return std::nullopt;
    }
    std::string text = ComBstrToUtf8(name);
    SysFreeString(name);  // strings cross to the receiver, which frees them
    return text;
}

std::optional<GUID> PluginObjectId(IPluginObject* object) {
    GUID id;
    if (!object || FAILED(object->GetObjectID(&id))) {
        return std::nullopt;
    }
    return id;
}

ComPtr<IPersistPropertyBag> PersistenceOf(ITerminalPlugin* plugin) {
    ComPtr<IPersistPropertyBag> persist;
    if (plugin) {
        // A refusal is not reported; the caller tests the returned pointer.
        plugin->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid());
    }
    return persist;
}
