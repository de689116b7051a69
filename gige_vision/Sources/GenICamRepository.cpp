/*
 * Builds the repository from a node map and writes it back. FillFromNodeMap gathers the features
 * under each category named "Root" into one list. It adds a parameter for each readable,
 * non-excluded integer, string, boolean, float or enumeration, with its range, its current value
 * as the default and its category as the group. ApplyToNodeMap goes the other way, by name: it
 * writes a read-write feature only where the stored value differs. A GenApi exception skips just
 * that feature.
 */
#include "GenICamRepository.h"

#include <set>

using namespace GenApi;

namespace {

// Features of the transport layer that the toolkit device owns: saving them
// would carry one connection's addresses and ports into the next.
constexpr const char* EXCLUDED_NAMES[] = {
    "GevCurrentIP",
    "GevPersistent",
    "GevCCP",
    "GevMCPHostPort",
    "GevMCDA",
    "GevSCPHostPort",
    "GevSCPSFireTestPacket",
    "GevSCPInterfaceIndex",
    "GevSCDA",
};

// ORed into each added parameter's attributes; the bits of ATTRIBUTE_CLEARED, the read-only flag
// among them, are removed.
constexpr uint32_t ATTRIBUTE_SET = 0x08;
constexpr uint32_t ATTRIBUTE_CLEARED = KV_ATTRIBUTE_READ_ONLY | 0x10;

// A node that may be null when a category lists a null value, and the name of the listing
// category, which becomes the group.
struct Feature {
    INode* m_pNode;
    gcstring m_sCategory;
};

// Depth first, categories left out: a Root listing A, subcategory S (with B and C), then D yields
// A, B, C, D.
void CollectFeatures(ICategory& category, std::vector<Feature>& out, std::set<INode*>& visited) {
    // A category reached twice (or a cycle) is walked once.
    if (!visited.insert(category.GetNode()).second) {
        return;
    }
    FeatureList_t features;
    category.GetFeatures(features);
    for (IValue* value : features) {
        INode* node = value ? value->GetNode() : nullptr;
        if (CCategoryPtr sub = node; sub.IsValid()) {
            CollectFeatures(*sub, out, visited);
        } else {
            out.push_back({node, category.GetNode()->GetName()});
        }
    }
}

}  // namespace

GenICamRepository::GenICamRepository() {
    SetRepositoryName("GenICamRepository");
    SetRepositoryIdentifier(16100);
}

GenICamRepository::~GenICamRepository() = default;

// Substring match, not equality: a name such as GevSCPHostPortX, which contains GevSCPHostPort, is
// excluded as well.
bool GenICamRepository::IsExcludedName(const gcstring& name) {
    for (const char* excluded : EXCLUDED_NAMES) {
        if (name.find(excluded) != gcstring::npos) {
            return true;
        }
    }
    return false;
}

KvResult GenICamRepository::FillFromNodeMap(const CNodeMapRef& map) {
    NodeList_t nodes;
    map._GetNodes(nodes);
    std::vector<Feature> features;
    std::set<INode*> visited;
    // The visited set is shared across every "Root" category, so a category reached from two of
    // them is collected once.
    for (INode* node : nodes) {
        if (CCategoryPtr category = node; category.IsValid() && node->GetName() == "Root") {
            CollectFeatures(*category, features, visited);
        }
    }
    EnableReadOnlyChecking(false);
    // i counts every collected feature, skipped ones included, so identifiers can have gaps: a
    // write-only feature at position 2 leaves identifiers 0, 1 and 3.
    for (uint32_t i = 0; i < features.size(); ++i) {
        // A null node is the map's fault; the pointer class reports it.
        CNodePtr node = features[i].m_pNode;
        const EAccessMode mode = node->GetAccessMode();
        if ((mode != RO && mode != RW) || IsExcludedName(node->GetName())) {
            continue;
        }
        const KvString name(node->GetName());
        bool added = false;
        // The casts are tried in this order; a node matching none of them, a command for example,
        // adds nothing and is skipped below.
        if (CIntegerPtr integer = node; integer.IsValid()) {
            added = AddParameter(name, KvParameterType::INT64, i) == 0;
            SetParameterRange(i, integer->GetMin(), integer->GetMax());
            SetParameterDefault(i, integer->GetValue());
        } else if (CStringPtr text = node; text.IsValid()) {
            added = AddParameter(name, KvParameterType::TEXT, i) == 0;
            SetParameterDefault(i, KvString(text->GetValue()));
        } else if (CBooleanPtr boolean = node; boolean.IsValid()) {
            added = AddParameter(name, KvParameterType::BOOL, i) == 0;
            SetParameterRange(i, int64_t{0}, int64_t{1});
            SetParameterDefault(i, int64_t{boolean->GetValue() ? 1 : 0});
        } else if (CFloatPtr real = node; real.IsValid()) {
            added = AddParameter(name, KvParameterType::DOUBLE, i) == 0;
            SetParameterRange(i, real->GetMin(), real->GetMax());
            SetParameterDefault(i, real->GetValue());
        } else if (CEnumerationPtr enumeration = node; enumeration.IsValid()) {
            added = AddParameter(name, KvParameterType::TEXT, i) == 0;
            // Kept as the current entry's symbolic name, which ApplyToNodeMap matches against
            // GetSymbolic.
            SetParameterDefault(i, KvString(enumeration->ToString()));
        }
        if (!added) {
            continue;
        }
        SetParameterDescription(i, KvString(node->GetDescription()));
        SetParameterGroup(i, KvString(features[i].m_sCategory));
        uint32_t attributes = 0;
        GetAttributes(i, attributes);
        // Other existing attribute bits stay; only the cleared ones go, so the parameter lacks the
        // read-only attribute even for a read-only feature.
        SetAttributes(i, (attributes | ATTRIBUTE_SET) & ~ATTRIBUTE_CLEARED);
    }
    EnableReadOnlyChecking(true);
    GroupParametersInXML(true);
    return KvCode::OK;
}

KvResult GenICamRepository::ApplyToNodeMap(CNodeMapRef& map) {
    for (uint32_t index = 0, n = GetParameterCount(); index < n; ++index) {
        KvString name;
        if (GetParameterNameByIndex(index, name) != 0) {
            continue;
        }
        // Matched by name, not by identifier, so stored values reach whichever features share
        // their names; names the map lacks are skipped.
        INode* node = map._GetNode(name.str());
        if (!node) {
            continue;
        }
        // A value the camera refuses leaves that feature as it is; the next
        // one is tried.
        try {
            switch (GetParameterType(name)) {
                case KvParameterType::TEXT: {
                    KvString stored;
                    if (GetParameterByIndex(index, stored) != 0) {
                        break;
                    }
                    if (CStringPtr text = node; text.IsValid() && text->GetAccessMode() == RW) {
                        if (text->GetValue() != stored.str()) {
                            text->SetValue(stored.str(), true);
                        }
                    } else if (CEnumerationPtr e = node; e.IsValid() && e->GetAccessMode() == RW) {
                        NodeList_t entries;
                        e->GetEntries(entries);
                        // The stored text is compared with each entry's symbolic name; when no
                        // entry has that name, nothing is written.
                        for (INode* entryNode : entries) {
                            CEnumEntryPtr entry = entryNode;
                            if (entry.IsValid() && entry->GetSymbolic() == stored.str()) {
                                if (entry->GetValue() != e->GetIntValue()) {
                                    e->SetIntValue(entry->GetValue(), true);
                                }
                                break;
                            }
                        }
                    }
                    break;
                }
                case KvParameterType::INT64: {
                    int64_t stored = 0;
                    CIntegerPtr integer = node;
                    if (!integer.IsValid() || GetParameterByIndex(index, stored) != 0) {
                        break;
                    }
                    // An unverified read, then a verified write of a changed value only, leaves
                    // unchanged features untouched; a refused write throws and is caught below.
                    if (integer->GetAccessMode() == RW && integer->GetValue(false) != stored) {
                        integer->SetValue(stored, true);
                    }
                    break;
                }
                case KvParameterType::DOUBLE: {
                    double stored = 0;
                    CFloatPtr real = node;
                    if (!real.IsValid() || GetParameterByIndex(index, stored) != 0) {
                        break;
                    }
                    if (real->GetAccessMode() == RW && real->GetValue(false) != stored) {
                        real->SetValue(stored, true);
                    }
                    break;
                }
                case KvParameterType::BOOL: {
                    CBooleanPtr boolean = node;
                    if (!boolean.IsValid()) {
                        break;
                    }
                    int64_t stored = 0;
                    if (GetParameterByIndex(index, stored) != 0 && GetErrorInfo() != 0) {
                        break;
                    }
                    if (boolean->GetAccessMode() == RW &&
                        boolean->GetValue(false) != (stored != 0)) {
                        boolean->SetValue(stored != 0, true);
                    }
                    break;
                }
                default:
                    break;
            }
        } catch (const GenICam::GenericException&) {
        }
    }
    // OK even when features were refused; the caller cannot tell which were written.
    return KvCode::OK;
}
