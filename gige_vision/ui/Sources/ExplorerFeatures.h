#pragma once
// Which features the explorer shows, and where: a walk of the categories from
// "Root" that gives every shown feature its index in the node list and its
// path ("Root::ImageFormatControl::Width"). A feature is shown when its
// visibility is within the limit, it is implemented, and it is none of the
// features the acquisition itself drives (starting, stopping, the stream and
// message channels), which a user must not change under a running grab.

#include <string>
#include <vector>

#include "GenApi/GenApi.h"

struct ExplorerFeature {
    int m_nIndex;  // in the node list
    std::string m_sPath;
};

bool IsDrivenByAcquisition(const std::string& name);

std::vector<ExplorerFeature> CollectExplorerFeatures(const GenApi::NodeList_t& nodes,
                                                     GenApi::EVisibility limit);

// An integer or float feature that can be read and written and whose value
// lies outside its own limits. A node the device cannot read is not counted.
bool IsOutOfBounds(GenApi::INode& node);
