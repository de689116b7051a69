#pragma once
// Helpers for comparing our node map with the peer's client: what
// `arv-tool-0.8 control` prints, and the features reachable from a category.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"

// "Name = value ..." lines of arv-tool's control command.
inline std::map<std::string, std::string> ParseControl(const std::string& out) {
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find(" = ");
        if (eq != std::string::npos) {
            values[line.substr(0, eq)] = line.substr(eq + 3);
        }
    }
    return values;
}

// Depth first below category, categories left out, each node once.
inline void CollectFeatures(GenApi::ICategory& category, std::vector<GenApi::INode*>& out,
                            std::set<GenApi::INode*>& seen) {
    GenApi::FeatureList_t features;
    category.GetFeatures(features);
    for (GenApi::IValue* f : features) {
        GenApi::INode* node = f->GetNode();
        if (!seen.insert(node).second) {
            continue;
        }
        if (GenApi::CCategoryPtr sub = node; sub.IsValid()) {
            CollectFeatures(*sub, out, seen);
        } else {
            out.push_back(node);
        }
    }
}

// Our reading of a readable node as text, in the form the peer prints it
// (integers without their range); empty for nodes that are not readable.
inline std::string PeerStyleValue(GenApi::INode& node) {
    using namespace GenApi;
    const EAccessMode mode = node.GetAccessMode();
    if (mode != RO && mode != RW) {
        return {};
    }
    if (CIntegerPtr i = &node; i.IsValid()) {
        return std::to_string(i->GetValue());
    }
    if (CFloatPtr f = &node; f.IsValid()) {
        return std::to_string(f->GetValue());
    }
    if (CEnumerationPtr e = &node; e.IsValid()) {
        return e->ToString();
    }
    if (CBooleanPtr b = &node; b.IsValid()) {
        return b->GetValue() ? "true" : "false";
    }
    if (CStringPtr s = &node; s.IsValid()) {
        return s->GetValue();
    }
    if (CValuePtr v = &node; v.IsValid()) {
        return v->ToString();
    }
    return {};
}

// Every value of ours (by feature name) must be what the peer printed:
// floats to within a millionth, integers without the range it adds.
inline void ExpectSameAsPeer(const GenApi::CNodeMapRef& map,
                             const std::map<std::string, std::string>& ours,
                             const std::map<std::string, std::string>& peer) {
    using namespace GenApi;
    for (const auto& [name, value] : ours) {
        auto it = peer.find(name);
        ASSERT_NE(it, peer.end()) << name << " not read by arv-tool";
        std::string theirs = it->second;
        if (CFloatPtr(map._GetNode(name)).IsValid()) {
            EXPECT_NEAR(std::stod(value), std::stod(theirs),
                        1e-6 * std::max(1.0, std::fabs(std::stod(value))))
                << name;
            continue;
        }
        if (CIntegerPtr(map._GetNode(name)).IsValid()) {
            theirs = theirs.substr(0, theirs.find(' '));
        }
        EXPECT_EQ(value, theirs) << name;
    }
}
