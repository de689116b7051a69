#pragma once
// The implementation side of a component: reference counting, QueryInterface
// by table, the class factory and the count behind DllCanUnloadNow.
//
// Every plug-in library is built with hidden visibility, so the object count
// below is its own and answers for that library alone.

#include <atomic>
#include <new>

#include "ComBase.h"

// Live objects and server locks of this library.
inline std::atomic<long> g_nComModuleLocks{0};

// Implements IUnknown once for every interface in Bases (a method of the
// derived class overrides the same method in all of its bases). The derived
// class answers Find with the pointer of the interface asked for.
template <typename... Bases>
class ComObject : public Bases... {
public:
    ComObject() { ++g_nComModuleLocks; }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() { --g_nComModuleLocks; }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = Find(iid);
        if (!*object) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override {
        const ULONG left = --m_nRefs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    virtual void* Find(REFIID iid) = 0;

private:
    std::atomic<ULONG> m_nRefs{0};
};

// Creates a fresh T for every CreateInstance; T is default-constructible.
template <typename T>
class ComClassFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        T* instance = new (std::nothrow) T;
        if (!instance) {
            return E_OUTOFMEMORY;
        }
        instance->AddRef();
        const HRESULT hr = instance->QueryInterface(iid, object);
        instance->Release();
        return hr;
    }
    HRESULT LockServer(int32_t lock) override {
        lock ? ++g_nComModuleLocks : --g_nComModuleLocks;
        return S_OK;
    }

protected:
    void* Find(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this)
                                                               : nullptr;
    }
};

// The body of a library's DllGetClassObject for the one class it serves.
template <typename T>
HRESULT ComGetClassObject(REFCLSID served, REFCLSID clsid, REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (clsid != served) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    auto* factory = new (std::nothrow) ComClassFactory<T>;
    if (!factory) {
        return E_OUTOFMEMORY;
    }
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

inline HRESULT ComCanUnloadNow() {
    return g_nComModuleLocks == 0 ? S_OK : S_FALSE;
}

// The exports every plug-in library defines.
#define COM_EXPORT extern "C" __attribute__((visibility("default")))
