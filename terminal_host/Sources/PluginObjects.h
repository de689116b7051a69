#pragma once
// The host's calls into a plug-in object: creating it and asking its
// factories for views, transports and property pages.

#include <optional>
#include <string>
#include <vector>

#include "ComPersist.h"
#include "ComPtr.h"
#include "TelvaneInterfaces.h"

// CoCreateInstance for ITerminalPlugin, then InitNew when the object keeps
// properties. The failing HRESULT otherwise (nothing kept).
HRESULT CreateTerminalPlugin(REFCLSID clsid, ComPtr<ITerminalPlugin>& plugin);

// Each factory the object answers, asked once; entries that do not answer
// the item interface are dropped. A missing or failing factory gives none.
std::vector<ComPtr<IPluginView>> CollectViews(ITerminalPlugin* plugin);
std::vector<ComPtr<IPluginTransport>> CollectTransports(ITerminalPlugin* plugin);
std::vector<ComPtr<IPluginProps>> CollectPropertyPages(ITerminalPlugin* plugin);

// GetObjectName as UTF-8, or nothing when the call fails.
std::optional<std::string> PluginObjectName(IPluginObject* object);
std::optional<GUID> PluginObjectId(IPluginObject* object);
ComPtr<IPersistPropertyBag> PersistenceOf(ITerminalPlugin* plugin);
