#pragma once
// The pages of KovraGEV's main sheet, in the order the sheet shows them.

#include <vector>

#include "KvApp.h"

std::vector<KvPageEntry> KovraGEVPages();
// The pages of its Options sheet: all five, the memory manager's included.
std::vector<KvOptionsPageFactory> KovraGEVOptionsPages();
