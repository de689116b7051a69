#pragma once
// The calling contract between the terminal host and its plug-ins: the
// interfaces, enumerations and records of the "Telvane" type library.
//
// Every method returns an HRESULT; memory that crosses is task memory freed
// by the side each method names; strings cross as BSTRs freed by the
// receiver. Window and icon handles are opaque here: the host and its
// plug-ins give them meaning in TelvaneHandles.h.

#include <cstdint>

#include "ComBase.h"
#include "ComMemory.h"

using HWND = struct HWND__*;
using HICON = struct HICON__*;

enum UI_STATE : int32_t { UI_ENABLED = 0, UI_DISABLED = 1, UI_DONTCARE = 2 };
enum PROPS_TYPE : int32_t { PT_COMMONPROPS = 0, PT_VIEWPROPS = 1, PT_TRANSPORTPROPS = 2 };

inline constexpr GUID GUID_UI_STATE = ComGuid("{3624288B-B05A-4437-B695-12EAE7FFA296}");
inline constexpr GUID GUID_PROPS_TYPE = ComGuid("{40CC034F-B923-4180-8EBE-31D4C25F99EB}");
inline constexpr GUID GUID_INTERFACE_ARRAY = ComGuid("{58981144-4D75-4CCC-BEAC-130A2035C028}");
inline constexpr GUID GUID_UPDATE_INFO = ComGuid("{4203C216-80CB-4023-ACBB-6A1AACB37B36}");

#pragma pack(push, 4)
// Returned by every factory method: the callee allocates the record and the
// array with CoTaskMemAlloc and adds a reference to each non-null entry; the
// caller releases the entries it takes and frees pElems, then the record.
struct INTERFACE_ARRAY {
    uint32_t cElems;
    IUnknown** pElems;  // null: no entries; a null entry is skipped
};

// A piece of history, allocated (record and text) by the host.
struct UPDATE_INFO {
    uint32_t uLength;      // bytes in arrText
    uint8_t* arrText;      // not terminated
    uint32_t uVersion;     // the history version this update brings the receiver to
    VARIANT_BOOL bFullUpdate;  // VARIANT_TRUE: arrText replaces everything shown
};
#pragma pack(pop)

struct IPluginDocument;

inline constexpr IID IID_IPluginObject = ComGuid("{8B1D54F0-4582-475D-9DD6-73FF624E627C}");
inline constexpr IID IID_IPluginWindow = ComGuid("{7CD2277F-03AA-4F9B-8D09-C825A6CF8206}");
inline constexpr IID IID_IPluginProps = ComGuid("{DD18EE64-DA17-4F15-A7F9-4ECFEC8D96B8}");
inline constexpr IID IID_IPluginPropsFactory = ComGuid("{E8F1F2AC-DB58-4B3B-B5BF-CDFA848A53D1}");
inline constexpr IID IID_IPluginView = ComGuid("{F7ED5B8D-B65A-411A-A873-82C40919366A}");
inline constexpr IID IID_IPluginViewFactory = ComGuid("{395DC078-AAF1-4EA7-813C-E2DE1B8BBF3F}");
inline constexpr IID IID_IPluginTransport = ComGuid("{BF948152-12F0-42B5-AB25-095A9A3D27C9}");
inline constexpr IID IID_IPluginTransportFactory =
    ComGuid("{07501F32-DB1E-4C22-9303-8C0A56B57D31}");
inline constexpr IID IID_ITerminalPlugin = ComGuid("{D1549C66-BE00-4470-936D-FB1944F4A30A}");
inline constexpr IID IID_IPluginDocument = ComGuid("{EFF00117-54AB-4741-AE75-68DAD9118CDE}");

// The component category every plug-in registers its class under.
inline constexpr CATID CATID_TerminalPlugin = ComGuid("{A0A0F59A-F420-4B68-953A-6723A5F6FA8A}");

// May be required by other plug-in interfaces.
struct IPluginObject : IUnknown {
    // Stable across runs; stored in project files.
    virtual HRESULT GetObjectID(GUID* iid) = 0;
    // The caller frees the BSTR.
    virtual HRESULT GetObjectName(BSTR* result) = 0;

protected:
    ~IPluginObject() = default;
};

// May be required by other plug-in interfaces.
struct IPluginWindow : IPluginObject {
    // A new icon; the caller destroys it after use.
    virtual HRESULT GetWindowIcon(HICON* result) = 0;
    // A child window under parent, not yet shown; the host destroys it.
    virtual HRESULT CreatePluginWindow(HWND parent, HWND* result) = 0;

protected:
    ~IPluginWindow() = default;
};

// May optionally be implemented by plug-in. One property page.
struct IPluginProps : IPluginWindow {
    virtual HRESULT GetPropsType(PROPS_TYPE* result) = 0;
    // Take over the values edited in the page's window.
    virtual HRESULT Apply() = 0;

protected:
    ~IPluginProps() = default;
};

// May optionally be implemented by plug-in.
struct IPluginPropsFactory : IUnknown {
    virtual HRESULT CreatePluginProps(INTERFACE_ARRAY** result) = 0;

protected:
    ~IPluginPropsFactory() = default;
};

// May optionally be implemented by plug-in. One tab of the main window.
struct IPluginView : IPluginWindow {
    // The view may keep the document until OnDetachDoument.
    virtual HRESULT OnAttachDoument(IPluginDocument* document) = 0;
    virtual HRESULT OnDetachDoument() = 0;
    // The record belongs to the host and is valid only during the call.
    virtual HRESULT OnUpdateDocument(UPDATE_INFO* updateInfo) = 0;
    virtual HRESULT OnActivateView() = 0;
    virtual HRESULT OnDeactivateView() = 0;
    virtual HRESULT GetUIState(unsigned int commandId, UI_STATE* result) = 0;

protected:
    ~IPluginView() = default;
};

// May optionally be implemented by plug-in.
struct IPluginViewFactory : IUnknown {
    virtual HRESULT CreatePluginViews(INTERFACE_ARRAY** result) = 0;

protected:
    ~IPluginViewFactory() = default;
};

// May optionally be implemented by plug-in. A byte connection; called from
// several threads, with at most one ReceiveData in progress at a time.
struct IPluginTransport : IPluginObject {
    virtual HRESULT Open() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT IsOpen() = 0;
    // *length bytes in, the number sent out. Returns early when stopEvent (a
    // ComEvent handle, when not 0) is set or timeoutMs (INFINITE: no limit)
    // has passed.
    virtual HRESULT SendData(unsigned char* data, unsigned int* length, UINT_PTR stopEvent,
                             DWORD timeoutMs) = 0;
    // *length is the buffer size in and the bytes received out; without
    // waitAll it returns as soon as any bytes are there. A set stopEvent makes
    // it return a failure.
    virtual HRESULT ReceiveData(unsigned char* data, unsigned int* length, UINT_PTR stopEvent,
                                DWORD timeoutMs, VARIANT_BOOL waitAll) = 0;

protected:
    ~IPluginTransport() = default;
};

// May optionally be implemented by plug-in.
struct IPluginTransportFactory : IUnknown {
    virtual HRESULT CreatePluginTransports(INTERFACE_ARRAY** result) = 0;

protected:
    ~IPluginTransportFactory() = default;
};

// Must be implemented by plug-in: the plug-in object.
struct ITerminalPlugin : IPluginObject {
protected:
    ~ITerminalPlugin() = default;
};

// Implemented by the host: the project document the views talk to.
struct IPluginDocument : IUnknown {
    virtual HRESULT AcceptChanges() = 0;
    virtual HRESULT GetVersionNumber(unsigned int* result) = 0;
    // The caller frees arrText and the record.
    virtual HRESULT GetHistory(UPDATE_INFO** result) = 0;
    virtual HRESULT ClearHistory() = 0;
    // Normal mode.
    virtual HRESULT SendChar(char ch) = 0;
    virtual HRESULT SendString(LPSTR text) = 0;
    virtual HRESULT SendArray(unsigned char* array, unsigned int count) = 0;
    // Exclusive mode.
    virtual HRESULT SendArrayEx(unsigned char* data, unsigned int* length, UINT_PTR stopEvent,
                                DWORD timeoutMs) = 0;
    virtual HRESULT ReceiveArrayEx(unsigned char* data, unsigned int* length, UINT_PTR stopEvent,
                                   DWORD timeoutMs, VARIANT_BOOL waitAll) = 0;
    virtual HRESULT EnterExclusiveMode() = 0;
    virtual HRESULT LeaveExclusiveMode() = 0;
    virtual HRESULT ResumeReceiver() = 0;
    virtual HRESULT PauseReceiver() = 0;

protected:
    ~IPluginDocument() = default;
};

// Commands the host asks a view about and forwards to it.
namespace TelvaneCommand {
inline constexpr unsigned int EDIT_CLEAR_ALL = 57633;  // Erase All
inline constexpr unsigned int EDIT_COPY = 57634;
inline constexpr unsigned int EDIT_CUT = 57635;
inline constexpr unsigned int EDIT_PASTE = 57637;
inline constexpr unsigned int EDIT_SELECT_ALL = 57642;
inline constexpr unsigned int EDIT_UNDO = 57643;
inline constexpr unsigned int FILE_PRINT = 57607;
inline constexpr unsigned int FILE_PRINT_PREVIEW = 57609;
inline constexpr unsigned int FILE_PRINT_SETUP = 57606;
}  // namespace TelvaneCommand
