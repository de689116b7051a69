// A plug-in library with one sound class and three that break the rules.
#include "ComTestPlugin.h"

#include "ComObject.h"
#include "ComRegistry.h"
#include "ComServer.h"

namespace {

// The one sound class: Twice doubles its argument, and Find returns the same ITestThing pointer
// for IUnknown and ITestThing, null for anything else.
class GoodThing : public ComObject<ITestThing> {
public:
    HRESULT Twice(int32_t value, int32_t* result) override {
        *result = 2 * value;
        return S_OK;
    }

protected:
    void* Find(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_ITestThing ? static_cast<ITestThing*>(this)
                                                            : nullptr;
    }
};

// Made for ITestThing but answers only another interface.
class WrongInterface : public ComObject<IUnknown> {
protected:
    // Offers IUnknown and IOtherThing but not ITestThing, so creating it for ITestThing fails with
    // E_NOINTERFACE.
    void* Find(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IOtherThing ? static_cast<IUnknown*>(this)
                                                             : nullptr;
    }
};

// Answers ITestThing but refuses IUnknown, so its identity cannot be asked.
class NoIdentity : public GoodThing {
protected:
    // Inherits GoodThing's Twice but answers only ITestThing, so a request for IUnknown gets null.
    void* Find(REFIID iid) override {
        return iid == IID_ITestThing ? static_cast<ITestThing*>(this) : nullptr;
    }
};

class FailingFactory final : public ComObject<IClassFactory> {
public:
    // Every creation fails with E_UNEXPECTED after writing null.
    HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
        *object = nullptr;
        return E_UNEXPECTED;
    }
    HRESULT LockServer(int32_t) override { return S_OK; }

protected:
    void* Find(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this)
                                                               : nullptr;
    }
};

ComClassEntry Entry(const CLSID& clsid, const char* name) {
    ComClassEntry entry;
    entry.m_Clsid = clsid;
    entry.m_sName = name;
    // The address of Entry itself locates the loaded library, so each registration names the file
    // this code was loaded from.
    entry.m_sLibrary = ComLibraryPathOf(reinterpret_cast<const void*>(&Entry));
    entry.m_sThreadingModel = "Apartment";
    entry.m_ImplementedCategories = {CATID_TestThings};
    return entry;
}

}  // namespace

// Any class ID other than the three rule-breaking ones goes to GoodThing's factory, with the ID
// passed on to ComGetClassObject for checking.
COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (clsid == CLSID_WrongInterface) {
        return ComGetClassObject<WrongInterface>(CLSID_WrongInterface, clsid, iid, object);
    }
    if (clsid == CLSID_NoIdentity) {
        return ComGetClassObject<NoIdentity>(CLSID_NoIdentity, clsid, iid, object);
    }
    if (clsid == CLSID_FailingFactory) {
        auto* factory = new FailingFactory;
        // AddRef before the query and Release after it balance the reference held here, so the
        // factory lives on only through what QueryInterface handed out.
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    }
    return ComGetClassObject<GoodThing>(CLSID_GoodThing, clsid, iid, object);
}

COM_EXPORT HRESULT DllCanUnloadNow() {
    return ComCanUnloadNow();
}

// Registration stops at the first failure; classes already registered stay registered.
COM_EXPORT HRESULT DllRegisterServer() {
    for (const ComClassEntry& entry :
         {Entry(CLSID_GoodThing, "Good thing"), Entry(CLSID_WrongInterface, "Wrong interface"),
          Entry(CLSID_NoIdentity, "No identity"), Entry(CLSID_FailingFactory, "Failing factory")}) {
        if (const HRESULT hr = ComRegistry::RegisterClass(entry); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

// Per-class results are ignored, so this always reports S_OK.
COM_EXPORT HRESULT DllUnregisterServer() {
    for (const CLSID& clsid :
         {CLSID_GoodThing, CLSID_WrongInterface, CLSID_NoIdentity, CLSID_FailingFactory}) {
        ComRegistry::UnregisterClass(clsid);
    }
    return S_OK;
}
