#pragma once
// A page of the main sheet: a property page that knows the application
// object and may carry out commands of the menu (the connection page tests
// and reconnects, the acquisition page adjusts colours ...).

#include "KvPropertyPage.h"

class KvApp;

class KvAppPage : public KvPropertyPage {
    Q_OBJECT
public:
    KvAppPage(KvApp& app, const QString& caption) : KvPropertyPage(caption), m_App(app) {}

    KvApp& App() const { return m_App; }

    // Whether this page carries out the command; the menu greys a command no
    // page and not the application carries out.
    virtual bool HandlesCommand(int /*id*/) const { return false; }
    // Carries out a command HandlesCommand claimed.
    virtual void OnCommand(int /*id*/) {}
    // The application's device set is about to be replaced or deleted: the
    // last moment to stop work on it.
    virtual void OnDeviceSetLeaving() {}
    // The application's device set was made, replaced or deleted.
    virtual void OnDeviceSetChanged() {}
    // Tessary's Configure button is about to change the device's settings,
    // and has changed them and restarted what ran: a page that tests the
    // device pauses in between.
    virtual void OnDeviceChanging() {}
    virtual void OnDeviceChanged() {}

private:
    KvApp& m_App;
};
