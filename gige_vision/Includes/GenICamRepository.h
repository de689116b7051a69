#pragma once
// A short-lived parameter repository that mirrors the readable features of a
// node map, so that a device's feature values travel with its XML
// configuration: filled from the node map, saved; or filled, loaded and
// applied back to the node map.
//
// The features are those reachable from the category "Root", depth first in
// each category's order, categories themselves left out; the identifier is
// the position in that list, the name the node's name. Integers, floats and
// booleans keep their type, strings and enumerations (by symbolic name) are
// text. Left out: nodes neither readable nor read-write, other kinds of node,
// and the transport features the toolkit device manages itself.

#include "GenApi/GenApi.h"
#include "KvPersistentRepository.h"

class GenICamRepository : public KvPersistentRepository {
public:
    GenICamRepository();
    ~GenICamRepository() override;

    // Raises GenApi's exceptions to the caller (a broken node map).
    KvResult FillFromNodeMap(const GenApi::CNodeMapRef& map);
    // Writes every stored value that differs from the camera's; a value the
    // camera refuses leaves that feature as it was.
    KvResult ApplyToNodeMap(GenApi::CNodeMapRef& map);

    // Whether a feature of that name is kept out (transport features).
    static bool IsExcludedName(const GenApi::gcstring& name);
};
