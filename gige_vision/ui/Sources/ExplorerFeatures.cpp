/*
 * Walks the GenApi category tree from the category named "Root", depth first, and collects each
 * shown feature with its index in the node list and its "::"-joined path; it also tests numeric
 * nodes for values outside their own limits. Walk builds a name-to-index map once, then
 * AddCategory recurses through the categories while AddFeature applies the filters.
 * CollectExplorerFeatures runs one Walk and moves its result out.
 */
#include "ExplorerFeatures.h"

#include <algorithm>
#include <unordered_map>

using namespace GenApi;

namespace {

// Matched by exact, case-sensitive name in IsDrivenByAcquisition.
constexpr const char* DRIVEN_BY_ACQUISITION[] = {
    "AcquisitionStart", "AcquisitionStop", "AcquisitionMode", "AcquisitionFrameCount",
    "GevCCP",           "GevMCPHostPort",  "GevMPDA",         "GevSCPHostPort",
    "GevSCDA"};

class Walk {
public:
    // On duplicate names emplace keeps the first index, so a later node with the same name is
    // never reached.
    Walk(const NodeList_t& nodes, EVisibility limit) : m_rNodes(nodes), m_eLimit(limit) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            m_Index.emplace(nodes[i]->GetName(), static_cast<int>(i));
        }
    }

    // m_Open holds only the categories on the current recursion path, so a category reached again
    // under a different parent is walked there too.
    void AddCategory(const std::string& path, ICategory& category) {
        // A file whose categories contain each other is shown once round.
        if (std::find(m_Open.begin(), m_Open.end(), &category) != m_Open.end()) {
            return;
        }
        m_Open.push_back(&category);
        FeatureList_t features;
        category.GetFeatures(features);
        for (IValue* feature : features) {
            const std::string name = feature->GetName();
            const std::string featurePath = path + "::" + name;
            auto* sub = dynamic_cast<ICategory*>(feature);
            // A subcategory beyond the limit falls to AddFeature, where Within rejects it, so it
            // and its contents are dropped.
            if (sub != nullptr && Within(*sub)) {
                AddCategory(featurePath, *sub);
            } else {
                AddFeature(name, featurePath);
            }
        }
        m_Open.pop_back();
    }

    std::vector<ExplorerFeature> m_Features;

private:
    bool Within(const INode& node) const { return node.GetVisibility() <= m_eLimit; }

    void AddFeature(const std::string& name, const std::string& path) {
        const auto found = m_Index.find(name);
        // Features that are not in the node list are skipped.
        if (found == m_Index.end() || IsDrivenByAcquisition(name)) {
            return;
        }
        INode& node = *m_rNodes[static_cast<size_t>(found->second)];
        if (!Within(node)) {
            return;
        }
        // GetAccessMode may throw when the device cannot be read.
        try {
            if (node.GetAccessMode() == NI) {
                return;
            }
        } catch (const GenICam::GenericException&) {
            // Whether it is implemented cannot be read now: shown, so that its
            // editor tells the user why.
        }
        // For example {index of Width, "Root::ImageFormatControl::Width"}.
        m_Features.push_back({found->second, path});
    }

    const NodeList_t& m_rNodes;
    EVisibility m_eLimit;
    std::unordered_map<std::string, int> m_Index;
    std::vector<const ICategory*> m_Open;
};

template <class Numeric>
bool Outside(Numeric& node) {
    const auto value = node.GetValue();
    return value < node.GetMin() || value > node.GetMax();
}

}  // namespace

bool IsDrivenByAcquisition(const std::string& name) {
    return std::find(std::begin(DRIVEN_BY_ACQUISITION), std::end(DRIVEN_BY_ACQUISITION), name) !=
           std::end(DRIVEN_BY_ACQUISITION);
}

// Only the first category named "Root" is walked; without one the result is empty.
std::vector<ExplorerFeature> CollectExplorerFeatures(const NodeList_t& nodes, EVisibility limit) {
    Walk walk(nodes, limit);
    for (INode* node : nodes) {
        auto* root = dynamic_cast<ICategory*>(node);
        if (root != nullptr && node->GetName() == "Root") {
            walk.AddCategory("Root", *root);
            break;
        }
    }
    return std::move(walk.m_Features);
}

// Only read-write integer or float nodes can count; every other type, and any exception, gives
// false.
bool IsOutOfBounds(INode& node) {
    try {
        if (node.GetAccessMode() != RW) {
            return false;
        }
        if (auto* integer = dynamic_cast<IInteger*>(&node)) {
            return Outside(*integer);
        }
        if (auto* real = dynamic_cast<IFloat*>(&node)) {
            return Outside(*real);
        }
    } catch (const GenICam::GenericException&) {
    }
    return false;
}
