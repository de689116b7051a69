// Plug-in libraries registered in the per-user file and created by class.
#include <gtest/gtest.h>

#include "ComPtr.h"
#include "ComRegistry.h"
#include "ComScopedConfigHome.h"
#include "ComServer.h"
#include "plugins/ComTestPlugin.h"

namespace {

// m_Home is a member, so it is built before SetUp runs and registration writes into the temporary
// config folder; each test starts from the test plug-in's four classes alone.
class ComServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ComRegisterServerLibrary(COM_TEST_PLUGIN), S_OK); }
    ComScopedConfigHome m_Home;
};

}  // namespace

TEST_F(ComServerTest, RegisteredClassIsListedByCategoryAndCreatedWithBalancedReferences) {
    const std::vector<CLSID> classes = ComRegistry::ClassesImplementing(CATID_TestThings);
    // The plug-in registers four classes in CATID_TestThings, and GoodThing, registered first, is
    // expected first.
    ASSERT_EQ(classes.size(), 4u);
    EXPECT_EQ(classes[0], CLSID_GoodThing);
    // A class ID is not a category, so nothing is listed under it.
    EXPECT_TRUE(ComRegistry::ClassesImplementing(CLSID_GoodThing).empty());
    const auto entry = ComRegistry::FindClass(CLSID_GoodThing);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_sName, "Good thing");
    EXPECT_EQ(entry->m_sThreadingModel, "Apartment");

    {
        ComPtr<ITestThing> thing;
        ASSERT_EQ(CoCreateInstance(CLSID_GoodThing, nullptr, CLSCTX_INPROC_SERVER, IID_ITestThing,
                                   thing.PutVoid()),
                  S_OK);
        int32_t twice = 0;
        EXPECT_EQ(thing->Twice(21, &twice), S_OK);
        EXPECT_EQ(twice, 42);
        // While thing holds a reference the library refuses to unload; after the scope releases
        // it, unloading is allowed.
        EXPECT_EQ(ComLibraryCanUnloadNow(entry->m_sLibrary), S_FALSE);  // the object lives
    }
    EXPECT_EQ(ComLibraryCanUnloadNow(entry->m_sLibrary), S_OK);
}

TEST_F(ComServerTest, PluginsThatBreakTheRulesAreRefusedWithAReason) {
    struct Case {
        CLSID clsid;
        HRESULT result;
        const char* reason;
    };
    // One rule-breaking class each, plus an unregistered ID; reason is a fragment expected in the
    // error text for that result.
    const Case cases[] = {
        {CLSID_WrongInterface, E_NOINTERFACE, "does not implement the interface"},
        {CLSID_NoIdentity, E_NOINTERFACE, "refuses QueryInterface for IUnknown"},
        {CLSID_FailingFactory, E_UNEXPECTED, "failed to create the object"},
        {ComGuid("{00000000-1111-2222-3333-444444444444}"), REGDB_E_CLASSNOTREG,
         "is not registered"},
    };
    for (const Case& c : cases) {
        // A non-null start value proves that each refused creation writes null back.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITestThing, &object),
                  c.result)
            << ComGuidToString(c.clsid);
        EXPECT_EQ(object, nullptr);
        EXPECT_NE(ComErrorText(c.result).find(c.reason), std::string::npos)
            << ComErrorText(c.result);
    }
    // Nothing a refused creation made is left alive.
    EXPECT_EQ(ComLibraryCanUnloadNow(COM_TEST_PLUGIN), S_OK);
}

TEST_F(ComServerTest, LibrariesThatAreNoServersAreRefusedWithAReason) {
    // A library without DllRegisterServer cannot be registered, and a missing file cannot be
    // loaded; each gets its own result code and reason text.
    EXPECT_EQ(ComRegisterServerLibrary(COM_TEST_NO_EXPORTS), CO_E_ERRORINDLL);
    EXPECT_NE(ComErrorText(CO_E_ERRORINDLL).find("does not export DllRegisterServer"),
              std::string::npos);
    EXPECT_EQ(ComRegisterServerLibrary("/nonexistent/libNothing.so"), CO_E_DLLNOTFOUND);
    EXPECT_NE(ComErrorText(CO_E_DLLNOTFOUND).find("cannot be loaded"), std::string::npos);

    // A registration that points at a library without the factory export.
    ComClassEntry entry;
    entry.m_Clsid = ComGuid("{6A1B0009-0000-4000-8000-00000000C0DE}");
    entry.m_sLibrary = COM_TEST_NO_EXPORTS;
    ASSERT_EQ(ComRegistry::RegisterClass(entry), S_OK);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(entry.m_Clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CO_E_ERRORINDLL);
    EXPECT_NE(ComErrorText(CO_E_ERRORINDLL).find("does not export DllGetClassObject"),
              std::string::npos);
}

TEST_F(ComServerTest, UnregisteringRemovesClassesProgIdsAndCategoryMembership) {
    ComClassEntry entry;
    entry.m_Clsid = ComGuid("{6A1B000A-0000-4000-8000-00000000C0DE}");
    entry.m_sLibrary = "/somewhere/lib.so";
    entry.m_sProgId = "Test.Thing.1";
    entry.m_sVersionIndependentProgId = "Test.Thing";
    entry.m_ImplementedCategories = {CATID_TestThings};
    ASSERT_EQ(ComRegistry::RegisterClass(entry), S_OK);
    // Registering the same class twice keeps one entry, giving five classes with the plug-in's
    // four.
    ASSERT_EQ(ComRegistry::RegisterClass(entry), S_OK);  // twice stays one
    EXPECT_EQ(ComRegistry::ClassesImplementing(CATID_TestThings).size(), 5u);
    EXPECT_EQ(ComRegistry::FindProgId("Test.Thing"), entry.m_Clsid);

    // The second argument unregisters through the plug-in, removing its four classes; the manual
    // entry is removed separately and a second removal reports S_FALSE.
    ASSERT_EQ(ComRegisterServerLibrary(COM_TEST_PLUGIN, true), S_OK);
    ASSERT_EQ(ComRegistry::UnregisterClass(entry.m_Clsid), S_OK);
    EXPECT_EQ(ComRegistry::UnregisterClass(entry.m_Clsid), S_FALSE);
    EXPECT_TRUE(ComRegistry::ClassesImplementing(CATID_TestThings).empty());
    EXPECT_FALSE(ComRegistry::FindProgId("Test.Thing"));
    EXPECT_FALSE(ComRegistry::FindClass(CLSID_GoodThing));
}

TEST(ComRegistryFile, LivesUnderTheConfigFolder) {
    ComScopedConfigHome home;
    // The registry file lives in KovraCom/Classes.ini under XDG_CONFIG_HOME.
    EXPECT_EQ(ComRegistry::FilePath(), home.Path() + "/KovraCom/Classes.ini");
}
