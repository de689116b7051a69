/*
 * Tests the camera registry against a module folder laid out before main: loading the .so files of
 * the folder named by KV_CAMERA_MODULES_VARIABLE, a report per file tried, the kinds listed with
 * their vendor and module, creating a camera by name or by the current kind, the rules of
 * AddCamera and RemoveCreator, selection with and without a dialog handler, and CameraIDList. All
 * tests share the one load per process, so registrations persist between tests; the AddCamera test
 * removes its creator so later tests again count one camera-link kind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "KvCameraRegistry.h"
#include "KvDialogHook.h"
#include "KvGrabber.h"
#include "KvTestCameraModule.h"

namespace fs = std::filesystem;

namespace {

// The registry loads its folder once per process, on the first registry made,
// so the folder is laid out before main: the test module, a file that only
// claims to be a library, and a file that is no module at all.
struct ModuleFolder {
    // Under the system temp folder, named with the process id so that test processes running at
    // once use separate folders.
    fs::path m_Folder;
    ModuleFolder() {
        m_Folder = fs::temp_directory_path() / ("kvcam-modules-" + std::to_string(getpid()));
        fs::create_directories(m_Folder);
        // overwrite_existing keeps a leftover file from an earlier process with the same id from
        // making copy_file throw.
        fs::copy_file(KV_TEST_CAMERA_MODULE, m_Folder / "libKvCamTest.so",
                      fs::copy_options::overwrite_existing);
        // The temporary stream writes the text and closes the file at the end of the statement.
        std::ofstream(m_Folder / "broken.so") << "not a library\n";
        std::ofstream(m_Folder / "notes.txt") << "not a module\n";
        // The final argument 1 replaces any value already in the environment, so the registry
        // searches this folder.
        setenv(KV_CAMERA_MODULES_VARIABLE, m_Folder.c_str(), 1);
    }
    ~ModuleFolder() {
        // The error_code overload does not throw, so a failed removal at program exit ends
        // nothing.
        std::error_code error;
        fs::remove_all(m_Folder, error);
    }
};
// A namespace-scope object, constructed before main and so before the first registry any test
// makes.
const ModuleFolder g_Modules;

// Identifiers built from a module family and index 0.
const KvCameraID CAMERA_LINK = KvMakeCameraID(KV_MODULE_FAMILY_CAMERA_LINK, 0);
const KvCameraID DECODER = KvMakeCameraID(TEST_DECODER_FAMILY, 0);

// A creator that always fails, to see how the registry reports a creator returning nullptr.
struct NullCreator : KvCameraCreator {
    KvCameraInterface* CreateCamera(KvGrabber*) override { return nullptr; }
};

}  // namespace

TEST(KvCameraRegistry, LoadsTheModulesOfItsFolderAndReportsTheFilesItCouldNot) {
    KvCameraRegistry registry;
    // The folder reported is the one set in the environment above.
    EXPECT_EQ(KvCameraRegistry::GetModuleFolder().str(), g_Modules.m_Folder.string());

    const auto reports = KvCameraRegistry::GetModuleReports();
    // notes.txt is not tried at all; the test expects broken.so to be reported first, with an
    // error and not loaded.
    ASSERT_EQ(reports.size(), 2u) << "only files ending in .so are tried";
    EXPECT_TRUE(reports[0].m_sPath.EndsWith("broken.so"));
    EXPECT_FALSE(reports[0].m_bLoaded);
    EXPECT_FALSE(reports[0].m_sError.IsEmpty());
    EXPECT_TRUE(reports[1].m_sPath.EndsWith("libKvCamTest.so"));
    EXPECT_TRUE(reports[1].m_bLoaded);
    EXPECT_EQ(reports[1].m_nVendorID, TEST_VENDOR_ID);

    // The module's kinds, in the positions they asked for, attributed to it.
    const auto cameras = registry.GetCameras();
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].m_sName, TEST_DECODER_NAME);
    EXPECT_EQ(cameras[1].m_sName, TEST_CAMERA_LINK_NAME);
    EXPECT_EQ(cameras[1].m_sVendor, TEST_VENDOR);
    EXPECT_EQ(cameras[1].m_sModule, reports[1].m_sPath);

    // A second load of the same folder loads nothing twice.
    EXPECT_EQ(KvCameraRegistry::LoadModules(KvCameraRegistry::GetModuleFolder()), 0u);
    EXPECT_EQ(registry.CountCameras(), 2u);
}

TEST(KvCameraRegistry, CreatesACameraByModelNameFromTheLoadedModule) {
    KvCameraRegistry registry;
    KvGrabber grabber;
    KvCameraInterface* camera = nullptr;
    // The name overload writes the new camera through its reference argument.
    ASSERT_EQ(registry.CreateCamera(TEST_CAMERA_LINK_NAME, camera, &grabber), KvCode::OK)
        << registry.GetInfoString().str();
    ASSERT_NE(camera, nullptr);
    // The camera keeps the grabber it was made for and that grabber's device.
    EXPECT_EQ(camera->GetGrabber(), &grabber);
    EXPECT_EQ(camera->GetDevice(), grabber.GetDevice());
    ASSERT_NE(camera->GetLimits(), nullptr);
    EXPECT_EQ(camera->GetLimits()->m_nSensorWidth, TEST_SENSOR_WIDTH);
    KvString name;
    EXPECT_EQ(camera->GetParameter(KvCameraParam::CAMERA_NAME, name), KvCode::OK);
    EXPECT_EQ(name, TEST_CAMERA_LINK_NAME);
    int64_t width = 0;
    camera->GetParameter(KvCameraParam::WIDTH, width);
    EXPECT_EQ(width, TEST_SENSOR_WIDTH);
    // The module's camera-link kind is a KvCameraLink and offers the serial port feature.
    auto* link = dynamic_cast<KvCameraLink*>(camera);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->HasFeature(KvCameraLinkFeature::SERIAL_PORT));
    // The caller owns the created camera and deletes it.
    delete camera;

    // The current kind, after a find by identifier.
    ASSERT_EQ(registry.FindCamera(DECODER), KvCode::OK);
    EXPECT_EQ(registry.GetName(), TEST_DECODER_NAME);
    KvCameraInterface* second = nullptr;
    ASSERT_EQ(registry.CreateCamera(&second, &grabber), KvCode::OK);
    second->GetParameter(KvCameraParam::CAMERA_NAME, name);
    EXPECT_EQ(name, TEST_DECODER_NAME);
    delete second;
}

TEST(KvCameraRegistry, RefusesUnknownNamesAndMissingGrabbersWithAClearError) {
    KvCameraRegistry registry;
    KvGrabber grabber;
    // Preset to a non-null value that is never dereferenced, to prove a failed create writes
    // nullptr.
    KvCameraInterface* camera = reinterpret_cast<KvCameraInterface*>(&grabber);  // overwritten
    EXPECT_EQ(registry.CreateCamera("VKR-ZZ", camera, &grabber), KvCode::NOT_FOUND);
    EXPECT_EQ(camera, nullptr);
    const KvString text = registry.GetInfoString();
    EXPECT_TRUE(text.Contains("\"VKR-ZZ\"")) << text.str();
    EXPECT_TRUE(text.Contains("not registered")) << text.str();
    // The error names the model, says it is not registered and names the folder searched.
    EXPECT_TRUE(text.Contains(g_Modules.m_Folder.string())) << "names the folder searched";

    // A missing grabber is refused with INVALID_ARGUMENT, and the camera is again set to nullptr.
    EXPECT_EQ(registry.CreateCamera(TEST_CAMERA_LINK_NAME, camera, nullptr),
              KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(camera, nullptr);
    // Name lookup is case-sensitive.
    EXPECT_EQ(registry.FindCamera("kvt-cl1"), KvCode::NOT_FOUND) << "names are exact";
    EXPECT_EQ(registry.FindCamera(KvMakeCameraID(9, 9)), KvCode::NOT_FOUND);
    // A new registry has no current kind, so the overload without a name finds nothing to create.
    KvCameraRegistry fresh;
    EXPECT_EQ(fresh.CreateCamera(&camera, &grabber), KvCode::NOT_FOUND) << "nothing chosen";
}

TEST(KvCameraRegistry, AddCameraKeepsTheFirstRegistrationOfAName) {
    KvCameraRegistry registry;  // loads the module's kinds
    NullCreator creator;
    // A taken name is refused even under another vendor, as are an empty name and a null creator.
    EXPECT_EQ(KvCameraRegistry::AddCamera({CAMERA_LINK}, TEST_CAMERA_LINK_NAME, "Other", &creator),
              KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(KvCameraRegistry::AddCamera({CAMERA_LINK}, "", "Other", &creator),
              KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(KvCameraRegistry::AddCamera({CAMERA_LINK}, "KVT-NULL", "Other", nullptr),
              KvCode::INVALID_ARGUMENT);

    ASSERT_EQ(KvCameraRegistry::AddCamera({CAMERA_LINK}, "KVT-NULL", "Other", &creator),
              KvCode::OK);
    // The camera-link family now has two kinds: the module's and this one.
    EXPECT_EQ(registry.CountCameras(CAMERA_LINK), 2u);
    KvGrabber grabber;
    KvCameraInterface* camera = nullptr;
    // A creator that returns nullptr makes the create fail with NO_MEMORY.
    EXPECT_EQ(registry.CreateCamera("KVT-NULL", camera, &grabber), KvCode::NO_MEMORY);
    // Returns how many registrations used the creator, one here; removing it restores the count of
    // one that the selection test checks.
    EXPECT_EQ(KvCameraRegistry::RemoveCreator(&creator), 1u);
    EXPECT_EQ(registry.CountCameras(CAMERA_LINK), 1u);
}

TEST(KvCameraRegistry, SelectionWithoutADialogChoosesOnlyWhenTheChoiceIsPlain) {
    KvCameraRegistry registry;
    // One kind per family, which the plain-choice cases below rely on.
    EXPECT_EQ(registry.CountCameras(CAMERA_LINK), 1u);
    EXPECT_EQ(registry.CountCameras(DECODER), 1u);

    // One candidate for the device's identifier.
    ASSERT_EQ(registry.SelectCamera(nullptr, CAMERA_LINK), KvCode::OK);
    EXPECT_EQ(registry.GetName(), TEST_CAMERA_LINK_NAME);

    // An identifier nobody registered offers every kind: the preselection
    // decides, and without one a user would have to choose.
    KvCameraRegistry undecided;
    // An unknown identifier with no preselection and no handler ends as NOT_SUPPORTED with
    // KV_NO_INTERFACE_TEXT.
    EXPECT_EQ(undecided.SelectCamera(nullptr, KvMakeCameraID(9, 9)), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(undecided.GetInfoString(), KV_NO_INTERFACE_TEXT);
    // FindCamera sets the preselection, which then decides the unknown identifier's choice.
    ASSERT_EQ(undecided.FindCamera(TEST_DECODER_NAME), KvCode::OK);
    ASSERT_EQ(undecided.SelectCamera(nullptr, KvMakeCameraID(9, 9)), KvCode::OK);
    EXPECT_EQ(undecided.GetName(), TEST_DECODER_NAME);

    // A program's dialog gets the candidates and the preselection.
    std::vector<KvString> offered;
    size_t preselectedSeen = 99;
    {
        // The handler receives the selection through m_pData and picks the candidate at index 1.
        KvDialogHandlerScope dialog(KV_DIALOG_SELECT_CAMERA, [&](const KvDialogRequest& request) {
            auto& selection = *static_cast<KvCameraSelection*>(request.m_pData);
            for (const KvCameraEntry& e : selection.m_Candidates) {
                offered.push_back(e.m_sName);
            }
            preselectedSeen = selection.m_nPreselected;
            selection.m_nChosen = 1;
            return KvCode::OK;
        });
        ASSERT_EQ(undecided.SelectCamera(nullptr, KvMakeCameraID(9, 9)), KvCode::OK);
    }
    // Every kind is offered, decoder first; the preselection 0 is the decoder found above.
    EXPECT_EQ(offered, (std::vector<KvString>{TEST_DECODER_NAME, TEST_CAMERA_LINK_NAME}));
    EXPECT_EQ(preselectedSeen, 0u);
    // Index 1 of the candidates was the camera-link kind, which is now current.
    EXPECT_EQ(undecided.GetName(), TEST_CAMERA_LINK_NAME);

    // A handler that cancels makes SelectCamera return ABORTED.
    KvDialogHandlerScope cancel(KV_DIALOG_SELECT_CAMERA,
                                [](const KvDialogRequest&) { return KvCode::ABORTED; });
    EXPECT_EQ(undecided.SelectCamera(nullptr, DECODER), KvCode::ABORTED);
    EXPECT_EQ(undecided.GetName(), TEST_CAMERA_LINK_NAME) << "a cancelled choice changes nothing";
}

// A list keeps each identifier once, in the order first added, whatever that
// order; the lists that start ascending and stop being so are the ones a
// shortcut for ascending lists could get wrong.
TEST(CameraIDList, KeepsEachIdentifierOnceInTheOrderAdded) {
    // Each case lists the identifiers added and those kept, in the order first added.
    struct Case {
        std::vector<KvCameraID> m_Added;
        std::vector<KvCameraID> m_Kept;
    };
    for (const Case& c :
         {Case{{1, 2, 3}, {1, 2, 3}}, Case{{3, 2, 1, 2}, {3, 2, 1}},
          Case{{1, 5, 3, 5, 3, 1, 7}, {1, 5, 3, 7}},
          Case{{0x0100, 0x01FF, 0x0100, 0x0001, 0x01FF}, {0x0100, 0x01FF, 0x0001}}}) {
        CameraIDList ids;
        for (KvCameraID id : c.m_Added) {
            ids.Add(id);
        }
        std::vector<KvCameraID> kept;
        for (size_t i = 0; i < ids.GetCount(); ++i) {
            kept.push_back(ids.Get(i));
        }
        EXPECT_EQ(kept, c.m_Kept);
        // Contains is checked for every identifier below 0x0200, covering each case's values and
        // many that were never added.
        for (KvCameraID id = 0; id < 0x0200; ++id) {
            EXPECT_EQ(ids.Contains(id),
                      std::find(c.m_Kept.begin(), c.m_Kept.end(), id) != c.m_Kept.end())
                << id;
        }
    }
    // A list made out of order, then added to.
    CameraIDList made{4, 2};
    // Made from 4 and 2, then 3 and a second 4 are added, which leaves three entries.
    made.Add(3);
    made.Add(4);
    EXPECT_EQ(made.GetCount(), 3u);
    EXPECT_TRUE(made.Contains(2) && made.Contains(3) && made.Contains(4));
    // After Clear the list takes new identifiers again, here added in descending order.
    made.Clear();
    made.Add(9);
    made.Add(8);
    EXPECT_TRUE(made.Contains(8) && made.Contains(9));
}
