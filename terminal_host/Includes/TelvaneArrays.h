#pragma once
// Both sides of an INTERFACE_ARRAY: a factory builds one, the host takes its
// entries and frees it.

#include <initializer_list>
#include <vector>

#include "ComPtr.h"
#include "TelvaneInterfaces.h"

// The callee's side: a new array holding a reference to each entry, or
// E_OUTOFMEMORY (and nothing allocated).
inline HRESULT TelvaneMakeArray(std::initializer_list<IUnknown*> entries,
                                INTERFACE_ARRAY** result) {
    if (!result) {
        return E_POINTER;
    }
    *result = static_cast<INTERFACE_ARRAY*>(CoTaskMemAlloc(sizeof(INTERFACE_ARRAY)));
    if (!*result) {
        return E_OUTOFMEMORY;
    }
    (*result)->cElems = static_cast<uint32_t>(entries.size());
    (*result)->pElems =
        static_cast<IUnknown**>(CoTaskMemAlloc(entries.size() * sizeof(IUnknown*)));
    if (!(*result)->pElems) {
        CoTaskMemFree(*result);
        *result = nullptr;
        return E_OUTOFMEMORY;
    }
    size_t i = 0;
    for (IUnknown* entry : entries) {
        if (entry) {
            entry->AddRef();
        }
        (*result)->pElems[i++] = entry;
    }
    return S_OK;
}

// The caller's side: the entries that answer iid, as T; every entry of the
// array is released and the array freed. Null entries and a null array are
// accepted.
template <typename T>
std::vector<ComPtr<T>> TelvaneTakeArray(INTERFACE_ARRAY* array, REFIID iid) {
    std::vector<ComPtr<T>> items;
    if (!array) {
        return items;
    }
    for (uint32_t i = 0; array->pElems && i < array->cElems; ++i) {
        auto entry = ComPtr<IUnknown>::Adopt(array->pElems[i]);
        ComPtr<T> item;
        if (entry && SUCCEEDED(entry.As(iid, item)) && item) {
            items.push_back(std::move(item));
        }
    }
    CoTaskMemFree(array->pElems);
    CoTaskMemFree(array);
    return items;
}
