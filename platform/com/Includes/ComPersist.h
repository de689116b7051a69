#pragma once
// Property bags: how a component stores its settings in its container's file.

#include "ComBase.h"
#include "ComVariant.h"

using LPCOLESTR = const OLECHAR*;

inline constexpr IID IID_IPersist = ComGuid("{0000010C-0000-0000-C000-000000000046}");
inline constexpr IID IID_IPropertyBag = ComGuid("{55272A00-42CB-11CE-8135-00AA004BB851}");
inline constexpr IID IID_IPersistPropertyBag = ComGuid("{37D84F60-42CB-11CE-8135-00AA004BB851}");
inline constexpr IID IID_IErrorLog = ComGuid("{3127CA40-446E-11CE-8135-00AA004BB851}");

struct IErrorLog : IUnknown {
    // The record of the failure is left out here: nothing in this system logs.
    virtual HRESULT AddError(LPCOLESTR propertyName, void* exceptionInfo) = 0;

protected:
    ~IErrorLog() = default;
};

struct IPropertyBag : IUnknown {
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;

protected:
    ~IPropertyBag() = default;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistPropertyBag : IPersist {
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
    virtual HRESULT Save(IPropertyBag* bag, int32_t clearDirty, int32_t saveAllProperties) = 0;

protected:
    ~IPersistPropertyBag() = default;
};
