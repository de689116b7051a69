/*
 * Tests for KvXMLDocument: failed loads, the version attribute on the root, building a tree with a
 * cursor and a stack of remembered locations, saving over an existing file, and behaviour when
 * libxml2 cannot be used. Files live in a KvTempFolder per test. The libxml2 cases run in child
 * processes through gtest death tests, because the library path must be set before a process
 * starts.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "KvLocations.h"
#include "KvTempFolder.h"
#include "KvXMLDocument.h"

namespace {

// Each failed load returns a code, puts the reason in the error record and leaves the document
// already open in place, checked here through its root name.
TEST(KvXMLDocument, MissingAndMalformedFilesFailClearlyAndKeepTheOpenDocument) {
    KvTempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    KvXMLDocument doc;
    ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), 0u);

    // The missing file's name appears in the message.
    EXPECT_EQ(doc.LoadDocument(dir.File("absent.xml")), KvCode::NOT_FOUND);
    EXPECT_TRUE(doc.GetInfoString().Contains("absent.xml"));

    struct Case {
        const char* content;
        const char* why;
    };
    const Case cases[] = {
        {"<a>\n<b></a>", "line 2"},
        {"", "line"},
        {"<a>&undeclared;</a>", "line 1"},
        // Entities are refused before anything could be expanded or fetched.
        {"<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><a>&x;</a>", "entities"},
        {"<!DOCTYPE a [<!ENTITY l \"lol\"><!ENTITY l2 \"&l;&l;&l;&l;\">]><a>&l2;</a>", "entities"},
    };
    // The same file is rewritten for each case.
    for (const Case& c : cases) {
        const std::string path = dir.Write("bad.xml", c.content);
        EXPECT_EQ(doc.LoadDocument(path), KvCode::BAD_XML) << c.content;
        EXPECT_TRUE(doc.GetInfoString().Contains(c.why)) << doc.GetInfoString().str();
        KvString root;
        EXPECT_EQ(doc.GetElementName(root), 0u);
        EXPECT_EQ(root, "Camera_Interface_Application");
    }
}

TEST(KvXMLDocument, ADocumentTellsTheVersionOfTheToolkitThatWroteIt) {
    KvTempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    KvXMLDocument doc;
    uint32_t major = 0, minor = 0;
    ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), 0u);
    ASSERT_EQ(doc.CreateElement("child"), 0u);  // the root's, wherever the document stands
    // A document made here carries version 2.3.
    ASSERT_EQ(doc.GetVersion(major, minor), 0u);
    EXPECT_EQ(major, 2u);
    EXPECT_EQ(minor, 3u);

    struct Case {
        const char* m_pRoot;
        KvResult m_nResult;
        uint32_t m_nMajor, m_nMinor;
    };
    // "10.04" parses as 10 and 4. A missing attribute gives NOT_FOUND. A single number, a
    // non-digit, a sign or a part too large for uint32_t gives BAD_XML.
    const Case cases[] = {
        {"<a version=\"2.2\"/>", KvCode::OK, 2, 2},
        {"<a version=\"10.04\"/>", KvCode::OK, 10, 4},
        {"<a/>", KvCode::NOT_FOUND, 0, 0},
        {"<a version=\"2\"/>", KvCode::BAD_XML, 0, 0},
        {"<a version=\"2.x\"/>", KvCode::BAD_XML, 0, 0},
        {"<a version=\"-1.3\"/>", KvCode::BAD_XML, 0, 0},
        {"<a version=\"99999999999.1\"/>", KvCode::BAD_XML, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(doc.LoadDocument(dir.Write("v.xml", c.m_pRoot)), 0u) << c.m_pRoot;
        // Reset so that the expected 0s show a failing call wrote nothing.
        major = minor = 0;
        EXPECT_EQ(doc.GetVersion(major, minor), c.m_nResult) << c.m_pRoot;
        EXPECT_EQ(major, c.m_nMajor) << c.m_pRoot;
        EXPECT_EQ(minor, c.m_nMinor) << c.m_pRoot;
    }
    // SetVersion writes the attribute on the loaded root, and it survives a save and reread.
    ASSERT_EQ(doc.SetVersion(2, 3), 0u);
    ASSERT_EQ(doc.SaveDocument(dir.File("saved.xml")), 0u);
    KvXMLDocument reread;
    ASSERT_EQ(reread.LoadDocument(dir.File("saved.xml")), 0u);
    ASSERT_EQ(reread.GetVersion(major, minor), 0u);
    EXPECT_EQ(major * 100 + minor, 203u);
}

TEST(KvXMLDocument, BuildsNavigatesAndRereadsADocument) {
    KvTempFolder dir;
    KvXMLDocument doc;
    // Navigation before any document exists fails.
    EXPECT_EQ(doc.GoToFirstChild(), KvCode::NOT_INITIALIZED);
    ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), 0u);
    // Element names cannot contain a space.
    EXPECT_EQ(doc.CreateElement("Shutter Time"), KvCode::INVALID_ARGUMENT);

    ASSERT_EQ(doc.CreateElement("camera"), 0u);  // entered
    ASSERT_EQ(doc.SetAttribute("name", " first & <only> "), 0u);
    ASSERT_EQ(doc.CreateElement("video_source", "3"), 0u);  // not entered
    // Leading and trailing spaces and markup characters in a value round-trip unchanged.
    ASSERT_EQ(doc.CreateElement("label", "  a & b < c  "), 0u);
    ASSERT_EQ(doc.CreateElement("gone", "x"), 0u);
    // Deletes the named child of the current element; a second call finds none.
    ASSERT_EQ(doc.DeleteElement("gone"), 0u);
    EXPECT_EQ(doc.DeleteElement("gone"), KvCode::NOT_FOUND);
    // Back to the root, so the second camera becomes a sibling of the first.
    ASSERT_EQ(doc.GoToParent(), 0u);
    ASSERT_EQ(doc.CreateElement("camera"), 0u);
    ASSERT_EQ(doc.SetAttribute("name", "second"), 0u);
    ASSERT_EQ(doc.GoToParent(), 0u);
    ASSERT_EQ(doc.CreateElement("note", "kept"), 0u);
    const std::string path = dir.File("config.xml");
    ASSERT_EQ(doc.SaveDocument(KvString(path)), 0u);

    KvXMLDocument back;
    ASSERT_EQ(back.LoadDocument(KvString(path)), 0u);
    // After loading, the cursor is on the root; this enters the first camera.
    ASSERT_EQ(back.GoToElement("camera"), 0u);
    KvString text;
    EXPECT_EQ(back.GetAttribute("name", text), 0u);
    EXPECT_EQ(text, " first & <only> ");
    EXPECT_EQ(back.GetAttribute("type", text), KvCode::NOT_FOUND);
    EXPECT_EQ(back.GetValue("video_source", text), 0u);
    EXPECT_EQ(text, "3");
    EXPECT_EQ(back.GetValue("label", text), 0u);
    EXPECT_EQ(text, "  a & b < c  ");
    EXPECT_EQ(back.GetValue("gone", text), KvCode::NOT_FOUND);

    // Remembers the first camera so that PopLocation can return to it.
    ASSERT_EQ(back.PushLocation(), 0u);
    ASSERT_EQ(back.GoToNext("camera"), 0u);
    EXPECT_EQ(back.GetAttribute("name", text), 0u);
    EXPECT_EQ(text, "second");
    EXPECT_EQ(back.GoToNext("camera"), KvCode::NOT_FOUND);  // stays on the second
    // Without a name, GoToNext moves to any next sibling.
    ASSERT_EQ(back.GoToNext(), 0u);
    EXPECT_EQ(back.GetElementName(text), 0u);
    EXPECT_EQ(text, "note");
    ASSERT_EQ(back.PopLocation(), 0u);
    EXPECT_EQ(back.GetAttribute("name", text), 0u);
    EXPECT_EQ(text, " first & <only> ");
    // The stack is empty after one pop.
    EXPECT_EQ(back.PopLocation(), KvCode::WRONG_STATE);

    // A remembered element that is deleted can no longer be returned to.
    ASSERT_EQ(back.GoToFirstChild(), 0u);
    ASSERT_EQ(back.PushLocation(), 0u);
    ASSERT_EQ(back.GoToParent(), 0u);
    // Deleting the camera also removes the remembered child inside it, so the pop fails and the
    // cursor ends on the root.
    ASSERT_EQ(back.DeleteCurrentElement(), 0u);  // the first camera
    EXPECT_EQ(back.PopLocation(), KvCode::WRONG_STATE);
    ASSERT_EQ(back.GetElementName(text), 0u);
    EXPECT_EQ(text, "Camera_Interface_Application");
    // The root cannot be deleted and has no parent.
    EXPECT_EQ(back.DeleteCurrentElement(), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(back.GoToParent(), KvCode::NOT_FOUND);
    // The second camera is now the root's first child.
    ASSERT_EQ(back.GoToFirstChild(), 0u);
    EXPECT_EQ(back.GetAttribute("name", text), 0u);
    EXPECT_EQ(text, "second");
}

// A save to a missing folder fails with CANNOT_CREATE; a save to an existing file replaces its
// contents.
TEST(KvXMLDocument, SavingReplacesTheFileOnlyWhenWritten) {
    KvTempFolder dir;
    KvXMLDocument doc;
    ASSERT_EQ(doc.CreateDocument("root"), 0u);
    EXPECT_EQ(doc.SaveDocument(KvString(dir.File("no/such/folder/x.xml"))), KvCode::CANNOT_CREATE);

    const std::string path = dir.Write("config.xml", "<old/>");
    ASSERT_EQ(doc.SaveDocument(KvString(path)), 0u);
    // The saved root carries version 2.3 and, with no children, is self-closed.
    EXPECT_NE(KvTempFolder::Read(path).find("<root version=\"2.3\"/>"), std::string::npos);
    EXPECT_EQ(dir.CountFiles(), 1u);  // no scratch file left behind
}

// Reads and makes a document, printing each error; 0 when both refused as a
// machine without XML support must.
int LoadAndCreate(const std::string& file) {
    // The error after each call goes to stderr for the death test's pattern to match.
    KvXMLDocument doc;
    const bool loadRefused = doc.LoadDocument(file.c_str()) == KvCode::NOT_SUPPORTED;
    std::fprintf(stderr, "%s\n", doc.GetInfoString().c_str_ascii());
    const bool createRefused = doc.CreateDocument("root") == KvCode::NOT_SUPPORTED;
    std::fprintf(stderr, "%s\n", doc.GetInfoString().c_str_ascii());
    // Succeeds only when both calls report NOT_SUPPORTED and no document was left loaded.
    return loadRefused && createRefused && !doc.IsLoaded() ? 0 : 1;
}

}  // namespace

// libxml2 is opened on the first document read or made. Where it cannot be
// opened (a broken file in its place) or is some other library, both say so
// in the error record. Each case runs in a fresh process started with the
// folder first on the library path.
TEST(KvXMLDocumentDeathTest, WithoutAUsableLibxml2ReadingAndMakingSaySo) {
    // The threadsafe style re-runs the test binary for the child, so the child's dynamic loader
    // reads the LD_LIBRARY_PATH set below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    namespace fs = std::filesystem;
    KvTempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string file = dir.Write("a.xml", "<a/>");
    // The folder sits beside the temporary file, inside the test's own folder.
    const fs::path folder = fs::path(file).parent_path() / "libs";
    // A library that surely is no libxml2: the one under test.
    Dl_info ours{};
    // dladdr gives the path of the shared object that contains KvGetenv.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&KvGetenv), &ours), 0);
    struct Case {
        const char* m_pStandIn;  // what lies where libxml2 is looked for
        const char* m_pSays;
    };
    // An empty first field means a plain text file is written under the library's name, so loading
    // it fails; otherwise a symlink points at a real library that lacks the expected functions.
    for (const Case& c : {Case{"", "libxml2.so.2 cannot be loaded"},
                          Case{ours.dli_fname, "libxml2.so.2 lacks xml"}}) {
        SCOPED_TRACE(c.m_pSays);
        // Emptied for each case so that the previous case's file does not stay behind.
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (*c.m_pStandIn) {
            fs::create_symlink(c.m_pStandIn, folder / "libxml2.so.2");
        } else {
            std::ofstream(folder / "libxml2.so.2") << "no library";
        }
        ::setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
        // The pattern requires the message twice, once from the load and once from the create,
        // each ending a line.
        EXPECT_EXIT(std::exit(LoadAndCreate(file)), ::testing::ExitedWithCode(0),
                    std::string("(XML files cannot be read or written on this machine: ") +
                        c.m_pSays + "[^\n]*\n){2}");
        ::unsetenv("LD_LIBRARY_PATH");
    }
}
