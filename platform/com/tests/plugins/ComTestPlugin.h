/*
 * IDs for the test classes, their category and two interfaces, shared by the server tests and the
 * plug-in, plus ITestThing, which GoodThing implements; its protected destructor stops deletion
 * through an ITestThing pointer.
 */
#pragma once
// What the component-server tests and their plug-in library share.
#include "ComBase.h"

inline constexpr CLSID CLSID_GoodThing = ComGuid("{6A1B0001-0000-4000-8000-00000000C0DE}");
inline constexpr CLSID CLSID_WrongInterface = ComGuid("{6A1B0002-0000-4000-8000-00000000C0DE}");
inline constexpr CLSID CLSID_NoIdentity = ComGuid("{6A1B0003-0000-4000-8000-00000000C0DE}");
inline constexpr CLSID CLSID_FailingFactory = ComGuid("{6A1B0004-0000-4000-8000-00000000C0DE}");
inline constexpr CATID CATID_TestThings = ComGuid("{6A1BCA7E-0000-4000-8000-00000000C0DE}");

inline constexpr IID IID_ITestThing = ComGuid("{6A1B1111-0000-4000-8000-00000000C0DE}");
inline constexpr IID IID_IOtherThing = ComGuid("{6A1B2222-0000-4000-8000-00000000C0DE}");

struct ITestThing : IUnknown {
    virtual HRESULT Twice(int32_t value, int32_t* result) = 0;

protected:
    ~ITestThing() = default;
};
