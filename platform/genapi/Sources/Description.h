#pragma once
// One node element of a GenICam file as plain data, with its property
// elements in file order. It knows nothing of node behaviour; NodeMap builds
// the live node from it.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace GenApi {

struct Property {
    std::string name;   // element name, for example "pValue" or "Address"
    std::string value;  // trimmed text
    std::vector<std::pair<std::string, std::string>> attributes;  // Name=, Offset=...

    const std::string* Attribute(std::string_view attributeName) const;
};

struct Description {
    std::string type;       // element name: "Integer", "IntReg", "EnumEntry"...
    std::string name;       // the Name attribute, empty when absent
    std::string nameSpace;  // the NameSpace attribute
    long line = 0;          // where the element starts in the file, for messages
    std::vector<Property> properties;
    std::vector<Description> children;  // EnumEntry, StructEntry, inline IntSwissKnife

    const Property* Find(std::string_view propertyName) const;
    std::vector<const Property*> FindAll(std::string_view propertyName) const;
};

using RootAttributes = std::map<std::string, std::string>;

// Reads the text of a GenICam file in one pass and hands each node element's
// description to onNode as soon as the element ends (file order, Groups
// flattened); the description is reused afterwards. Returns the root
// element's attributes. Raises RuntimeException when the text is not
// well-formed XML or not a GenICam register description, and passes on what
// onNode raises.
RootAttributes ParseGenICamXml(std::string_view xml,
                               const std::function<void(Description&)>& onNode);

}  // namespace GenApi
