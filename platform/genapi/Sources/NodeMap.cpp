/*
 * Builds the node graph of a GenICam file. The parser streams each element to Build, which picks
 * the node type, adjusts enumeration entries, StructEntries and addressed TextDescs, and indexes
 * the node by name. Once the whole file is read, every node is linked, and reverse maps of
 * dependents, invalidators and selectors are derived from the bound edges. OnNodeChanged walks
 * those maps upward to drop cached register values, while InvalidateFrom walks downward through
 * each node's dependencies.
 */
#include "NodeMap.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "BooleanCommandNodes.h"
#include "EnumerationNodes.h"
#include "FloatNodes.h"
#include "IntegerNodes.h"
#include "StringRegisterNodes.h"
#include "StructureNodes.h"

namespace GenApi {

NodeMap::NodeMap(const gcstring& deviceName, std::string_view xml) : m_sDeviceName(deviceName) {
    // The node keeps what it needs of its element: the parsed file never
    // exists as a whole beside the map, which keeps a large file's peak down.
    // A node element takes a hundred bytes or more of the file: room for the
    // index up front instead of growing it step by step.
    m_Index.reserve(xml.size() / 128);
    m_RootAttributes = ParseGenICamXml(xml, [this](Description& d) { Build(d); });
    // Linking waits until every node exists, because a reference may name an element that comes
    // later in the file.
    for (auto& node : m_Owned) {
        node->Link();
    }
    // Only bound references feed the reverse maps, so a dangling name never takes part in change
    // propagation.
    for (auto& node : m_Owned) {
        for (const NodeBase::Edge& e : node->Edges()) {
            if (e.dependency && e.ref->node) {
                // Keyed by the node depended on; each entry lists the nodes built on it.
                m_Dependents[e.ref->node].push_back(node.get());
            }
        }
        for (NodeRef* r : node->Invalidators()) {
            if (r->node) {
                // Keyed by the invalidating node; each entry lists the nodes that name it in
                // pInvalidator.
                m_InvalidatedBy[r->node].push_back(node.get());
            }
        }
        for (const NodeRef& r : node->SelectedRefs()) {
            if (r.node) {
                r.node->AddSelecting(*node);
            }
        }
    }
}

NodeMap::~NodeMap() = default;

// A nameless node is dropped without a warning and destroyed with the unique_ptr. Listed nodes are
// the ones GetNodes returns.
void NodeMap::Add(std::unique_ptr<NodeBase> node, bool listed) {
    if (node->Name().empty()) {
        return;
    }
    const std::string& name = node->Name();
    // The index key is a string_view over this copy in m_IndexArena, not over the node's own
    // string.
    char* key = static_cast<char*>(m_IndexArena.allocate(name.size(), 1));
    std::memcpy(key, name.data(), name.size());
    // emplace keeps the first node under a name. The second raises with the line recorded by
    // Build; for an enumeration entry, that is the enumeration's line.
    if (!m_Index.emplace(std::string_view(key, name.size()), node.get()).second) {
        GENICAM_RAISE(RuntimeException,
                      "GenICam file: the node name '%.100s' is used twice (again at line %ld)",
                      node->Name().c_str(), m_nBuildLine);
    }
    if (listed) {
        m_Listed.push_back(node.get());
    }
    m_Owned.push_back(std::move(node));
}

// Each call yields a fresh name, "#Formula1", then "#Formula2", and so on. The node is unlisted,
// so FindNode finds it but GetNodes does not.
NodeBase* NodeMap::CreateHiddenNode(const Description& description) {
    Description d = description;
    // '#' cannot appear in a node name of the file, so this never collides.
    d.name = "#Formula" + std::to_string(++m_nHidden);
    auto node = std::make_unique<IntSwissKnifeNode>(*this, d);
    NodeBase* raw = node.get();
    Add(std::move(node), false);
    return raw;
}

// The StructReg itself gets no node. A StructEntry without a Name is dropped silently by Add.
void NodeMap::BuildStructReg(const Description& d) {
    // Every StructEntry is a masked register on the StructReg's bytes; the
    // entry's own elements override the shared ones. The shared ones include
    // the register's child elements: an address given as an inline formula
    // is one of them, and without it every entry would read address 0.
    for (const Description& entry : d.children) {
        if (entry.type != "StructEntry") {
            continue;
        }
        Description merged = entry;
        merged.type = "StructEntry";
        for (const Property& p : d.properties) {
            // Matching is by element name, so if an entry has even one pInvalidator, none of the
            // shared pInvalidators are added; otherwise all of them are.
            if (!entry.Find(p.name)) {
                merged.properties.push_back(p);
            }
        }
        for (const Description& shared : d.children) {
            // A shared child is skipped when the entry has its own child of the same type.
            const bool own = std::ranges::any_of(
                entry.children, [&](const Description& c) { return c.type == shared.type; });
            if (shared.type != "StructEntry" && !own) {
                merged.children.push_back(shared);
            }
        }
        // Built like a MaskedIntReg, and listed.
        Add(std::make_unique<IntRegNode>(*this, merged, true), true);
    }
}

// Builds the node of one element; the element's own description is adjusted
// in place (entry names, a text's access), not copied.
void NodeMap::Build(Description& d) {
    // Recorded for the duplicate-name message in Add.
    m_nBuildLine = d.line;
    const std::string& t = d.type;
    // Checked before the Name test, because only the entries of a StructReg need names.
    if (t == "StructReg") {
        BuildStructReg(d);
        return;
    }
    if (d.name.empty()) {
        AddLoadWarning("an element " + t + " without a Name was skipped");
        return;
    }
    std::unique_ptr<NodeBase> node;
    if (t == "Integer") {
        node = std::make_unique<IntegerNode>(*this, d);
    } else if (t == "IntReg") {
        node = std::make_unique<IntRegNode>(*this, d, false);
    } else if (t == "MaskedIntReg") {
        node = std::make_unique<IntRegNode>(*this, d, true);
    } else if (t == "ConfRom") {
        auto rom = std::make_unique<IntRegNode>(*this, d, false);
        rom->ForceAccess(RO);  // legacy configuration ROM: a read-only number
        node = std::move(rom);
    } else if (t == "IntSwissKnife") {
        node = std::make_unique<IntSwissKnifeNode>(*this, d);
    } else if (t == "IntConverter") {
        node = std::make_unique<IntConverterNode>(*this, d);
    } else if (t == "Float") {
        node = std::make_unique<FloatNode>(*this, d);
    } else if (t == "FloatReg") {
        node = std::make_unique<FloatRegNode>(*this, d);
    } else if (t == "SwissKnife") {
        node = std::make_unique<SwissKnifeNode>(*this, d);
    } else if (t == "Converter") {
        node = std::make_unique<ConverterNode>(*this, d);
    } else if (t == "Boolean") {
        node = std::make_unique<BooleanNode>(*this, d);
    } else if (t == "String") {
        node = std::make_unique<StringNode>(*this, d);
    } else if (t == "StringReg") {
        node = std::make_unique<StringRegNode>(*this, d);
    } else if (t == "TextDesc" && (d.Find("Address") || d.Find("pAddress"))) {
        // A legacy text descriptor in device memory: a read-only text.
        std::erase_if(d.properties, [](const Property& p) { return p.name == "AccessMode"; });
        d.properties.push_back(Property{"AccessMode", "RO", {}});
        node = std::make_unique<StringRegNode>(*this, d);
    } else if (t == "Register") {
        node = std::make_unique<RegisterNode>(*this, d);
    } else if (t == "Command") {
        node = std::make_unique<CommandNode>(*this, d);
    } else if (t == "Category") {
        node = std::make_unique<CategoryNode>(*this, d);
    } else if (t == "Port") {
        node = std::make_unique<PortNode>(*this, d);
    } else if (t == "Enumeration") {
        // An entry needs a Name. Its Symbolic defaults to that name before the rename, so entry
        // "Mono8" of "PixelFormat" becomes node "EnumEntry_PixelFormat_Mono8" with Symbolic
        // "Mono8".
        std::vector<std::unique_ptr<EnumEntryNode>> entries;
        for (Description& entry : d.children) {
            if (entry.type != "EnumEntry" || entry.name.empty()) {
                continue;
            }
            if (!entry.Find("Symbolic")) {
                entry.properties.push_back(Property{"Symbolic", entry.name, {}});
            }
            entry.name = "EnumEntry_" + d.name + "_" + entry.name;
            entries.push_back(std::make_unique<EnumEntryNode>(*this, entry));
        }
        std::vector<EnumEntryNode*> raw;
        for (auto& e : entries) {
            raw.push_back(e.get());
        }
        // The enumeration receives raw pointers; ownership of the entries passes to the map in the
        // Add calls below.
        Add(std::make_unique<EnumerationNode>(*this, d, std::move(raw)), true);
        for (auto& e : entries) {
            Add(std::move(e), true);
        }
        return;
    } else {
        // Known element types with no behaviour of their own are kept silently; any other type
        // warns.
        if (t != "TextDesc" && t != "IntKey" && t != "AdvFeatureLock" && t != "SmartFeature" &&
            t != "Node") {
            AddLoadWarning("unknown element " + t + " kept as a plain node: " + d.name);
        }
        node = std::make_unique<PlainNode>(*this, d);
    }
    Add(std::move(node), true);
}

// Listed nodes only, in the order they were added; hidden formula nodes are left out.
void NodeMap::GetNodes(NodeList_t& nodes) const {
    nodes.assign(m_Listed.begin(), m_Listed.end());
}

NodeBase* NodeMap::FindNode(const std::string& name) const {
    // The std::string is looked up through a string_view key; an unknown name gives null.
    auto it = m_Index.find(name);
    return it == m_Index.end() ? nullptr : it->second;
}

bool NodeMap::Connect(IPort* port, const gcstring& portName) {
    // A name that is unknown, or belongs to a node that is not a Port, returns false and leaves
    // the cache as it is.
    auto* node = dynamic_cast<PortNode*>(FindNode(portName));
    if (!node) {
        return false;
    }
    node->Bind(port);
    // Bytes cached from another port are no longer the device's.
    m_Cache.Clear();
    return true;
}

void NodeMap::Poll(int64_t elapsedMilliseconds) {
    for (RegisterAccess* reg : m_Polled) {
        reg->Poll(elapsedMilliseconds);
    }
}

void NodeMap::OnNodeChanged(NodeBase& node) {
    // Breadth-first walk upward through dependents, starting at the changed node. The seen set
    // stops cycles and visits shared dependents once. At each node reached, the nodes that name it
    // in pInvalidator drop their values. For example, if B is built on A and C lists B as an
    // invalidator, a change to A clears C.
    std::unordered_set<NodeBase*> seen{&node};
    std::deque<NodeBase*> queue{&node};
    while (!queue.empty()) {
        NodeBase* n = queue.front();
        queue.pop_front();
        if (auto it = m_InvalidatedBy.find(n); it != m_InvalidatedBy.end()) {
            for (NodeBase* reg : it->second) {
                reg->DropCachedValue();
            }
        }
        if (auto it = m_Dependents.find(n); it != m_Dependents.end()) {
            for (NodeBase* d : it->second) {
                if (seen.insert(d).second) {
                    queue.push_back(d);
                }
            }
        }
    }
}

// Breadth-first walk downward along dependency edges, starting at the node itself. Each node
// reached drops its cached value once: invalidating a formula built on two registers clears all
// three.
void NodeMap::InvalidateFrom(NodeBase& node) {
    std::unordered_set<NodeBase*> seen{&node};
    std::deque<NodeBase*> queue{&node};
    while (!queue.empty()) {
        NodeBase* n = queue.front();
        queue.pop_front();
        n->DropCachedValue();
        for (const NodeBase::Edge& e : n->Edges()) {
            if (e.dependency && e.ref->node && seen.insert(e.ref->node).second) {
                queue.push_back(e.ref->node);
            }
        }
    }
}

}  // namespace GenApi
