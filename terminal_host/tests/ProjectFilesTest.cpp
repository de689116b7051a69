// Project files: saved and opened again, refused when bad, read around what
// does not fit.
#include <QCheckBox>
#include <QSpinBox>

#include "KvMessageBoxRecorder.h"
#include "MainFrame.h"
#include "MainView.h"
#include "PluginObjects.h"
#include "TelvaneHandles.h"
#include "TerminalTestSupport.h"
#include "XmlPropertyBag.h"

namespace {

// Six serial line settings; the saved-file check looks for Device and Parity among them.
const std::vector<std::pair<std::string, std::string>> SERIAL_PROPS = {
    {"Device", "/dev/ttyUSB7"}, {"BaudRate", "19200"}, {"DataBits", "7"},
    {"Parity", "Even"},        {"StopBits", "2"},     {"FlowControl", "None"}};
// Raw Property elements for the terminal view, spliced into the project text as they are written
// here; PageValues later expects 120 and a checked box from them.
const std::string VIEW_PROPS =
    "<Property Name=\"WrapLines\">True</Property><Property Name=\"TerminalWidth\">120</Property>";

std::vector<std::string> Texts(const KvMessageBoxRecorder& boxes) {
    std::vector<std::string> texts;
    for (const KvMessageBoxRequest& box : boxes.Shown()) {
        texts.push_back(box.m_sText.str());
    }
    return texts;
}

class ProjectFiles : public TerminalTest {};

// The values the terminal page shows for the project's view settings.
std::pair<int, bool> PageValues(ProjectDocument& document) {
    // The plug-in id is parsed once into a function-local static, and the lambda is called at once
    // so that find receives the GUID it points to.
    auto plugin = document.Plugins().find(*[] {
        static GUID id;
        ComGuidFromString(TestIds::SCRIVEL, id);
        return &id;
    }());
    EXPECT_NE(plugin, document.Plugins().end());
    auto pages = CollectPropertyPages(plugin->second.Get());
    EXPECT_EQ(pages.size(), 1u);
    QWidget parent;
    HWND window = nullptr;
    // The page window is created under the local parent and goes with it on return, so its values
    // are read before that.
    EXPECT_EQ(pages[0]->CreatePluginWindow(TelvaneHandle(&parent), &window), S_OK);
    QWidget* page = TelvaneWidget(window);
    // Reads the spin box named ctl208 and the check box named ctl205.
    return {page->findChild<QSpinBox*>("ctl208")->value(),
            page->findChild<QCheckBox*>("ctl205")->isChecked()};
}

}  // namespace

TEST_F(ProjectFiles, SavedProjectOpensAgainAsItWas) {
    KvMessageBoxRecorder boxes;
    const std::string first = File("first.tlprj"), second = File("second.tlprj");
    std::string text = ProjectText(TestIds::SERIAL, TestIds::SERIAL_TRANSPORT, SERIAL_PROPS,
                                   VIEW_PROPS);
    // 10 is the length of </Project>, so the closing tag is replaced by the two active elements
    // followed by a new closing tag.
    text.replace(text.find("</Project>"),
                 10, "  <ActiveView PluginID=\"" + std::string(TestIds::SCRIVEL) + "\" ViewID=\"" +
                         TestIds::SCRIVEL_VIEW + "\"/>\n  <ActivePropPage ActivePage=\"plugin-properties\" PluginID=\"" +
                         TestIds::SCRIVEL + "\" PropPageID=\"" + TestIds::SCRIVEL_PAGE + "\"/>\n</Project>");
    WriteText(first, text);
    {
        MainFrame frame;
        ASSERT_TRUE(frame.OpenProject(QString::fromStdString(first)));
        // The title shows the project file's base name without its extension.
        EXPECT_EQ(frame.windowTitle(), "KovraTerminal - first");
        ASSERT_TRUE(frame.SaveProjectAs(QString::fromStdString(second)));
        EXPECT_EQ(frame.windowTitle(), "KovraTerminal - second");
        frame.NewProject();
        EXPECT_EQ(frame.windowTitle(), "KovraTerminal - Untitled");
        // A new project has no view tabs.
        EXPECT_EQ(frame.View()->count(), 0);
        ASSERT_TRUE(frame.OpenProject(QString::fromStdString(second)));

        ProjectDocument& document = frame.View()->Document();
        EXPECT_EQ(document.Plugins().size(), 2u);
        ASSERT_TRUE(document.Transport());
        EXPECT_EQ(ComGuidToString(document.Transport()->m_PluginId), TestIds::SERIAL);
        EXPECT_EQ(frame.View()->count(), 1);
        EXPECT_EQ(frame.View()->currentIndex(), 0);
        EXPECT_EQ(document.ActivePage().m_eKind, PropPageKind::PluginProperties);
        EXPECT_EQ(ComGuidToString(document.ActivePage().m_PageId), TestIds::SCRIVEL_PAGE);
        EXPECT_EQ(PageValues(document), std::make_pair(120, true));
        frame.close();
    }
    // The saved file is read only after the frame's scope has ended.
    const std::string saved = ReadText(second);
    // Names as comments, properties in the order the plug-ins write them.
    for (const char* part :
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<!--Telvane Terminal View plug-in-->",
          "<Property Name=\"WrapLines\">True</Property>",
          "<Property Name=\"TerminalWidth\">120</Property>",
          "<Property Name=\"Device\">/dev/ttyUSB7</Property>",
          "<Property Name=\"Parity\">Even</Property>", "<!--Serial Device-->",
          "<ActivePropPage ActivePage=\"plugin-properties\""}) {
        EXPECT_NE(saved.find(part), std::string::npos) << part << "\n" << saved;
    }
    // The six spaces before the Property come from XmlIndent at depth 3.
    EXPECT_NE(saved.find("\n      <Property Name=\"TerminalWidth\">"), std::string::npos);
    // front() is reached only if the expectation fails, because gtest builds the message only
    // then.
    EXPECT_TRUE(boxes.Shown().empty()) << Texts(boxes).front();
}

TEST_F(ProjectFiles, BadFilesAreRefusedAndTheOpenProjectIsKept) {
    const std::string good = File("good.tlprj");
    const std::string valid =
        ProjectText(TestIds::SERIAL, TestIds::SERIAL_TRANSPORT, SERIAL_PROPS, VIEW_PROPS);
    WriteText(good, valid);
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // The truncated case cuts the valid text in half, so only the parser's Line prefix is
    // required. The unknown page kind case expects the standard text for an invalid argument.
    const Case cases[] = {
        {"malformed", "<Project xmlns=\"urn:Morvik:TelvaneProject\"><Plugins></Project>",
         "Line 1: Opening and ending tag mismatch"},
        {"truncated", valid.substr(0, valid.size() / 2), "Line "},
        {"unknown element",
         "<Project xmlns=\"urn:Morvik:TelvaneProject\"><Plugins/><Views/><Extra/></Project>",
         "Extra"},
        {"wrong namespace", "<Project><Plugins/><Views/></Project>", "Project"},
        {"missing views", "<Project xmlns=\"urn:Morvik:TelvaneProject\"><Plugins/></Project>",
         "Views"},
        {"unknown page kind",
         "<Project xmlns=\"urn:Morvik:TelvaneProject\"><Plugins/><Views/>"
         "<ActivePropPage ActivePage=\"transport\"/></Project>",
         "The parameter is incorrect."},
        {"empty", "", "Document is empty"},
    };
    KvMessageBoxRecorder boxes;
    MainFrame frame;
    ASSERT_TRUE(frame.OpenProject(QString::fromStdString(good)));
    for (const Case& c : cases) {
        const std::string path = File(std::string(c.name) + ".tlprj");
        WriteText(path, c.text);
        // Each bad file must add exactly one box, counted from before this open.
        const size_t before = boxes.Shown().size();
        EXPECT_FALSE(frame.OpenProject(QString::fromStdString(path))) << c.name;
        ASSERT_EQ(boxes.Shown().size(), before + 1) << c.name;
        EXPECT_NE(boxes.Shown().back().m_sText.str().find(c.message), std::string::npos)
            << c.name << ": " << boxes.Shown().back().m_sText.str();
        // Every refusal carries the program's name as its caption.
        EXPECT_EQ(boxes.Shown().back().m_sCaption.str(), "KovraTerminal");
        // Nothing of the open project was lost.
        EXPECT_EQ(frame.View()->Document().Path(), good) << c.name;
        EXPECT_EQ(frame.View()->count(), 1) << c.name;
        EXPECT_EQ(frame.View()->Document().Plugins().size(), 2u) << c.name;
    }
    // A file that does not exist is refused too, and the message names the file.
    EXPECT_FALSE(frame.OpenProject(QString::fromStdString(File("missing.tlprj"))));
    EXPECT_NE(boxes.Shown().back().m_sText.str().find("missing.tlprj"), std::string::npos);
    EXPECT_EQ(frame.View()->Document().Path(), good);
    frame.close();
}

TEST_F(ProjectFiles, WhatDoesNotFitIsReportedAndTheRestOpens) {
    const std::string unknownPlugin = "{0BADC0DE-0000-4000-8000-000000000000}";
    std::string text =
        ProjectText(TestIds::SERIAL, TestIds::SERIAL_TRANSPORT, SERIAL_PROPS, VIEW_PROPS);
    // A replace of length 0 inserts the text just before the closing Plugins tag.
    text.replace(text.find("  </Plugins>"), 0,
                 "    <Plugin PluginID=\"" + unknownPlugin + "\"/>\n");
    // Two views are added: one whose id is not a GUID, and one that names the plug-in's property
    // page instead of a view.
    text.replace(text.find("  </Views>"), 0,
                 "    <View PluginID=\"" + std::string(TestIds::SCRIVEL) +
                     "\" ViewID=\"not a guid\"/>\n    <View PluginID=\"" + TestIds::SCRIVEL +
                     "\" ViewID=\"" + TestIds::SCRIVEL_PAGE + "\"/>\n");
    // The active view points at the page id, which matches no view.
    text.replace(text.find("</Project>"), 0,
                 "  <ActiveView PluginID=\"" + std::string(TestIds::SCRIVEL) + "\" ViewID=\"" +
                     TestIds::SCRIVEL_PAGE + "\"/>\n");
    const std::string path = File("partly.tlprj");
    WriteText(path, text);
    KvMessageBoxRecorder boxes;
    MainFrame frame;
    ASSERT_TRUE(frame.OpenProject(QString::fromStdString(path)));
    const std::vector<std::string> shown = Texts(boxes);
    ASSERT_EQ(shown.size(), 3u);
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix, whatever follows it.
    EXPECT_EQ(shown[0].rfind("Can't load plug-in: " + unknownPlugin + "\nError: The class " +
                                 unknownPlugin + " is not registered",
                             0),
              0u)
        << shown[0];
    EXPECT_EQ(shown[1], "Can't load plug-in: not a guid\nError: Invalid class string");
    EXPECT_EQ(shown[2], "Error: can't find matching view: " + std::string(TestIds::SCRIVEL_PAGE) +
                            " of plug-in: " + TestIds::SCRIVEL);
    ProjectDocument& document = frame.View()->Document();
    EXPECT_EQ(document.Plugins().size(), 2u);
    EXPECT_EQ(document.ViewOrder().size(), 1u);  // reading stopped at the bad one
    // No active view survives, so the frame shows the first tab.
    EXPECT_EQ(document.ActiveViewIndex(), -1);
    EXPECT_EQ(frame.View()->currentIndex(), 0);  // the first tab instead
    EXPECT_TRUE(document.Transport());
    ASSERT_TRUE(frame.SaveProject());
    // Saving writes only the plug-ins that loaded, so the unknown id is gone from the file.
    EXPECT_EQ(ReadText(path).find(unknownPlugin), std::string::npos);
    frame.close();
}

// Names are matched as text: quotes, markup characters and letters outside
// ASCII are found again, the first of two equal names wins.
TEST(XmlPropertyBag, EveryNameWrittenIsReadBack) {
    EnsureApplication();
    ProjectXmlEngine engine;
    // A Plugin root in the project namespace is built by hand, so the bag's doc:Property select
    // finds its children.
    XmlDocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNode* root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("Plugin"));
    xmlSetNs(root, xmlNewNs(root, reinterpret_cast<const xmlChar*>(PROJECT_NAMESPACE), nullptr));
    xmlDocSetRootElement(doc.get(), root);
    XmlPropertyBag bag(engine, doc.get(), root);
    // The names include an apostrophe, double quotes, markup characters, and letters outside ASCII
    // and outside the basic plane.
    const std::u16string names[] = {u"Plain", u"It's", u"Say \"hi\"", u"<a&b>",
                                    u"Gr\u00fc\u00dfe \U0001F4F7"};
    for (const std::u16string& name : names) {
        VARIANT value;
        value.vt = VT_BSTR;
        value.bstrVal = ComAllocBstr(ComUtf16ToUtf8(name) + " value");
        ASSERT_EQ(bag.Write(name.c_str(), &value), S_OK);
        VariantClear(&value);
    }
    VARIANT second;
    second.vt = VT_UI4;
    second.ulVal = 7;
    // A second Plain holding a number is appended; reading must still return the first Plain's
    // text.
    ASSERT_EQ(bag.Write(u"Plain", &second), S_OK);
    for (const std::u16string& name : names) {
        VARIANT value;
        ASSERT_EQ(bag.Read(name.c_str(), &value, nullptr), S_OK);
        ASSERT_EQ(value.vt, VT_BSTR) << ComUtf16ToUtf8(name);
        EXPECT_EQ(ComBstrToUtf8(value.bstrVal), ComUtf16ToUtf8(name) + " value");
        VariantClear(&value);
    }
    VARIANT missing;
    EXPECT_EQ(bag.Read(u"Missing", &missing, nullptr), S_OK);
    EXPECT_EQ(missing.vt, VT_NULL);
    // A null name is refused outright.
    EXPECT_EQ(bag.Read(nullptr, &missing, nullptr), E_INVALIDARG);
}
