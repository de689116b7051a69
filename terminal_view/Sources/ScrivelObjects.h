/*
 * TerminalPlugin makes one TerminalSettingsHub when it is constructed. It passes that same shared
 * pointer to every TerminalView and TerminalViewProps its factory methods create, so the persisted
 * settings, the views and the property pages all work on one settings object. Each class answers
 * interface queries through its own Find override. The view and the page keep their Qt windows in
 * QPointer fields, which Qt resets to null when the widget is destroyed, so a destroyed window
 * reads as null instead of a dangling pointer.
 */
#pragma once
// The three objects of the terminal view plug-in: the plug-in object (the
// settings, kept in the project), the terminal view and its property page.

#include <QPointer>
#include <memory>

#include "ComObject.h"
#include "ComPersist.h"
#include "TelvaneInterfaces.h"
#include "TerminalSettings.h"

// The class ID that DllGetClassObject serves and DllRegisterServer records; GetClassID reports it
// for persistence.
inline constexpr CLSID CLSID_TerminalPlugin = ComGuid("{3B27272C-2DAB-4CAC-96B2-FDA5EF7ADC47}");
inline constexpr GUID LIBID_TelvaneScrivel = ComGuid("{97961A22-CD72-40B1-8945-D690A7FEEF27}");
inline constexpr GUID APPID_TelvaneScrivel = ComGuid("{FAC3CCCF-B508-4529-8EF2-91951F75F17F}");
// TerminalPlugin::GetObjectID returns this ID, which is distinct from the class ID above.
inline constexpr GUID TERMINAL_PLUGIN_ID = ComGuid("{ECBAD5E5-0D7E-401D-9DBD-ADE4943AA22D}");
inline constexpr GUID TERMINAL_VIEW_ID = ComGuid("{44A42DA2-4138-46D1-BB60-719706619231}");
inline constexpr GUID TERMINAL_PROPS_ID = ComGuid("{0F2D17BA-74FF-433B-9938-470C8E7ADCE2}");

// Only pointers to these widgets are held here, so forward declarations are enough.
class TerminalWidget;
class TerminalPropsPage;

class TerminalPlugin final
    : public ComObject<ITerminalPlugin, IPersistPropertyBag, IPluginViewFactory,
                       IPluginPropsFactory> {
public:
    HRESULT GetObjectID(GUID* id) override;
    HRESULT GetObjectName(BSTR* name) override;
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT InitNew() override;
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT Save(IPropertyBag* bag, int32_t clearDirty, int32_t saveAll) override;
    HRESULT CreatePluginViews(INTERFACE_ARRAY** result) override;
    HRESULT CreatePluginProps(INTERFACE_ARRAY** result) override;

protected:
    void* Find(REFIID iid) override;

private:
    // Made when the plug-in object is constructed, which is why InitNew has nothing to set. Load
    // applies the stored values to it and Save reads them back.
    std::shared_ptr<TerminalSettingsHub> m_pSettings = std::make_shared<TerminalSettingsHub>();
};

class TerminalView final : public ComObject<IPluginView> {
public:
    explicit TerminalView(std::shared_ptr<TerminalSettingsHub> settings);
    ~TerminalView() override;
    HRESULT GetObjectID(GUID* id) override;
    HRESULT GetObjectName(BSTR* name) override;
    HRESULT GetWindowIcon(HICON* result) override;
    HRESULT CreatePluginWindow(HWND parent, HWND* result) override;
    HRESULT OnAttachDoument(IPluginDocument* document) override;
    HRESULT OnDetachDoument() override;
    HRESULT OnUpdateDocument(UPDATE_INFO* info) override;
    HRESULT OnActivateView() override;
    HRESULT OnDeactivateView() override;
    HRESULT GetUIState(unsigned int command, UI_STATE* result) override;

protected:
    void* Find(REFIID iid) override;

private:
    void OnSettingsChanged();

    std::shared_ptr<TerminalSettingsHub> m_pSettings;
    int m_nListenToken = 0;
    IPluginDocument* m_pDocument = nullptr;
    // The host destroys the window; the view only watches it.
    QPointer<TerminalWidget> m_pWindow;
};

class TerminalViewProps final : public ComObject<IPluginProps> {
public:
    // Takes its own share of the hub by moving the passed pointer in.
    explicit TerminalViewProps(std::shared_ptr<TerminalSettingsHub> settings)
        : m_pSettings(std::move(settings)) {}
    HRESULT GetObjectID(GUID* id) override;
    HRESULT GetObjectName(BSTR* name) override;
    HRESULT GetWindowIcon(HICON* result) override;
    HRESULT CreatePluginWindow(HWND parent, HWND* result) override;
    HRESULT GetPropsType(PROPS_TYPE* result) override;
    HRESULT Apply() override;

protected:
    void* Find(REFIID iid) override;

private:
    std::shared_ptr<TerminalSettingsHub> m_pSettings;
    QPointer<TerminalPropsPage> m_pWindow;
};
