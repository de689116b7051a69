#pragma once
// Creating components served by plug-in libraries, and the thread's error
// information that says in words why a creation or another call failed.
//
// A plug-in library exports:
//   HRESULT DllGetClassObject(REFCLSID, REFIID, void**)   the class factory
//   HRESULT DllCanUnloadNow()                             S_OK once no object lives
//   HRESULT DllRegisterServer() / DllUnregisterServer()   its entries in the registry
// Libraries are loaded once and stay loaded until CoFreeUnusedLibraries finds
// them idle.

#include <string>

#include "ComBase.h"

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();

// Looks the class up, loads its library, asks its factory for the object and
// checks that the object answers the interface it was made for. Every failure
// leaves a description in the thread's error information that names the
// class, the library and what went wrong.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid,
                         void** object);

// Loads the library and calls its DllRegisterServer (or DllUnregisterServer).
// A library that cannot be loaded or lacks the export fails with a
// description, as above.
HRESULT ComRegisterServerLibrary(const std::string& path, bool unregister = false);

// DllCanUnloadNow of a library loaded by CoCreateInstance; S_OK when it is
// not loaded (nothing of it lives). For leak checks.
HRESULT ComLibraryCanUnloadNow(const std::string& path);
// Unloads the libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// The path of the library that holds address (an address inside it).
std::string ComLibraryPathOf(const void* address);

// The calling thread's error information: the last description set, until
// cleared or replaced.
void ComSetErrorDescription(std::string description);
std::string ComGetErrorDescription();
void ComClearErrorInfo();
// The description when one is set, else the system's text for hr, else
// "Undefined error: %lX".
std::string ComErrorText(HRESULT hr);
