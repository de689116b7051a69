/*
 * Implements what every node shares. The constructor reads the common elements of a Description
 * and records each reference as an edge. Link later binds those edges by name through the map. The
 * numeric view (ReadInt, ReadFloat, WriteInt, WriteFloat and their property forms) converts
 * between integer and float and hands the work to the node type's Do* overrides. Each evaluation
 * enters an EvalGuard, whose thread-local depth and step counters and per-node busy bits turn
 * cycles and runaway graphs into exceptions. GetAccessMode lays pIsImplemented, pIsAvailable,
 * pIsLocked and ImposedAccessMode over the type's base mode.
 */
#include "NodeBase.h"

#include <charconv>
#include <cmath>

#include "NodeMap.h"

namespace GenApi {

namespace {
// Nesting depth of live EvalGuards on this thread; t_nSteps counts every guard entered since the
// outermost one began, not just the ones still open.
thread_local int t_iDepth = 0;
thread_local long t_nSteps = 0;
// Bounds the work of one outermost call: a file can build a graph whose
// every node reads the next one twice, which is finite but exponential.
constexpr long kMaxSteps = 2'000'000;

// Only the exact texts RO, WO and RW count; any other text, including an absent element, means no
// imposed mode.
std::optional<EAccessMode> ParseAccess(const std::string& text) {
    if (text == "RO")
        return RO;
    if (text == "WO")
        return WO;
    if (text == "RW")
        return RW;
    return std::nullopt;
}
}  // namespace

// The node stays null when Link found no node of that name, or when Link has not run yet, so a
// dangling reference raises only when it is actually used.
NodeBase& NodeRef::Get(const NodeBase& owner) const {
    if (!node) {
        GENICAM_RAISE(PropertyException, "Node '%.100s' refers to the unknown node '%.100s'",
                      owner.Name().c_str(), name.c_str());
    }
    return *node;
}

namespace {
// Decimal or 0x hexadecimal, nothing else.
std::optional<int64_t> ParseIntegerText(std::string_view s) {
    // One sign is accepted before an optional 0x prefix, so "-0x10" gives -16.
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // The size check keeps a bare "0x" in base 10, where from_chars stops at the 'x' and the text
    // is rejected.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    uint64_t value = 0;
    // Parsing into an unsigned type means a second sign, as in "--5", fails, and a value beyond 64
    // bits reports out of range and is rejected.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // An empty text, or one that is only a sign, is rejected here.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) {
        return std::nullopt;
    }
    // Negative decimals may reach one past INT64_MAX, so "-9223372036854775808" is accepted.
    // Hexadecimal is not range-checked: any 64-bit pattern passes.
    if (base == 10 && value > static_cast<uint64_t>(INT64_MAX) + (negative ? 1u : 0u)) {
        return std::nullopt;
    }
    // Hexadecimal values are bit patterns: 0xFFFFFFFFFFFFFFFF is -1.
    const uint64_t bits = negative ? (0 - value) : value;
    return static_cast<int64_t>(bits);
}

// from_chars for double rejects a leading '+', so one is stripped first. It also stops at the 'x'
// of "0x10", which is therefore rejected here.
std::optional<double> ParseFloatText(std::string_view s) {
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
    }
    double value = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}
}  // namespace

// Integer syntax is tried first, then a float that is whole: "10.0" and "1e3" give 10 and 1000,
// "10.5" is rejected. NaN fails the trunc comparison, infinity fails the magnitude bound, and that
// bound keeps the cast inside the int64 range.
std::optional<int64_t> ParseInteger(const std::string& text) {
    if (auto i = ParseIntegerText(text)) {
        return i;
    }
    // Some files write integral values as "10.0"; accept what is integral.
    if (auto f = ParseFloatText(text); f && *f == std::trunc(*f) && std::fabs(*f) < 9.2e18) {
        return static_cast<int64_t>(*f);
    }
    return std::nullopt;
}

// Decimal integers already parse as floats; the integer fallback catches hexadecimal, so "0x10"
// gives 16.0.
std::optional<double> ParseFloat(const std::string& text) {
    if (auto f = ParseFloatText(text)) {
        return f;
    }
    if (auto i = ParseIntegerText(text)) {  // hexadecimal
        return static_cast<double>(*i);
    }
    return std::nullopt;
}

// NI outranks NA, and RW leaves the other mode unchanged: RW with RO gives RO, RO with RO gives
// RO, RO with WO gives NA.
EAccessMode CombineAccess(EAccessMode a, EAccessMode b) {
    if (a == NI || b == NI)
        return NI;
    if (a == NA || b == NA)
        return NA;
    if (a == RW)
        return b;
    if (b == RW)
        return a;
    return a == b ? a : NA;  // RO with WO leaves nothing
}

// The cycle test checks only this kind's bit, so a node computing its value may still evaluate its
// own access mode. Every check raises before the depth and busy bit change, so a throwing
// constructor leaves nothing for the destructor to undo.
EvalGuard::EvalGuard(const NodeBase& node, Kind kind) : m_Node(node), m_eKind(kind) {
    if (node.m_nBusy & kind) {
        GENICAM_RAISE(LogicalErrorException, "Node '%.100s' depends on itself (cycle in the file)",
                      node.Name().c_str());
    }
    if (t_iDepth >= kMaxDepth) {
        GENICAM_RAISE(LogicalErrorException, "Node '%.100s': nodes nested too deeply",
                      node.Name().c_str());
    }
    // The step budget is reset only when the outermost guard of a call is entered.
    if (t_iDepth == 0) {
        t_nSteps = 0;
    }
    if (++t_nSteps > kMaxSteps) {
        GENICAM_RAISE(LogicalErrorException, "Node '%.100s': evaluation too complex",
                      node.Name().c_str());
    }
    ++t_iDepth;
    node.m_nBusy |= kind;
}

// Undoes exactly what the constructor added: one level of depth and this kind's busy bit.
EvalGuard::~EvalGuard() {
    --t_iDepth;
    m_Node.m_nBusy &= static_cast<uint8_t>(~m_eKind);
}

NodeBase::NodeBase(NodeMap& map, const Description& d)
    : m_Map(map), m_sName(d.name), m_sType(d.type) {
    // Only the exact text "Standard" selects the standard namespace; anything else, including no
    // attribute, is custom.
    m_eNameSpace = d.nameSpace == "Standard" ? Standard : Custom;
    m_sToolTip = Text(d, "ToolTip");
    m_sDescription = Text(d, "Description");
    m_sDisplayName = Text(d, "DisplayName");
    m_sEventID = Text(d, "EventID");
    m_bStreamable = Text(d, "Streamable") == "Yes";
    // Absent or unrecognized visibility keeps the Beginner default.
    const std::string visibility = Text(d, "Visibility");
    if (visibility == "Expert") {
        m_eVisibility = Expert;
    } else if (visibility == "Guru") {
        m_eVisibility = Guru;
    } else if (visibility == "Invisible") {
        m_eVisibility = Invisible;
    }
    m_eImposed = ParseAccess(Text(d, "ImposedAccessMode"));
    // These three go through AddRef's default, so they are dependency edges: GetChildren lists
    // them and changes to them reach this node.
    ReadRefElement(d, "pIsImplemented", m_pIsImplemented);
    ReadRefElement(d, "pIsAvailable", m_pIsAvailable);
    ReadRefElement(d, "pIsLocked", m_pIsLocked);
    // All references are stored before any address is taken; pushing later would reallocate the
    // vector and leave the pointers in m_Edges and m_Invalidators dangling.
    for (const Property* p : d.FindAll("pInvalidator")) {
        m_InvalidatorRefs.push_back(NodeRef{p->value});
    }
    for (NodeRef& r : m_InvalidatorRefs) {
        // Invalidators are bound but are not dependencies, so they are not children and the map
        // does not walk through them as dependents.
        AddRef(r, false);
        m_Invalidators.push_back(&r);
    }
    for (const Property* p : d.FindAll("pSelected")) {
        m_SelectedRefs.push_back(NodeRef{p->value});
    }
    for (NodeRef& r : m_SelectedRefs) {
        AddRef(r, false);
    }
    // With no pAlias the name stays empty, AddRef ignores it and GetAlias returns null.
    m_pAlias.name = Text(d, "pAlias");
    AddRef(m_pAlias, false);
}

namespace {

// Names of nodes that are missing or carry no value are skipped, as in a category.
template <class Range, class Get>
void CollectValues(const Range& nodes, Get get, FeatureList_t& features) {
    // Unbound references give a null node, and the dynamic_cast drops it together with any node
    // that has no value interface.
    features.clear();
    for (const auto& n : nodes) {
        if (auto* value = dynamic_cast<IValue*>(get(n))) {
            features.push_back(value);
        }
    }
}

}  // namespace

// Reported in the order of the pSelected elements in the file.
void NodeBase::GetSelectedFeatures(FeatureList_t& features) const {
    CollectValues(
        m_SelectedRefs, [](const NodeRef& r) { return r.node; }, features);
}

// Filled by the map through AddSelecting once every node is linked.
void NodeBase::GetSelectingFeatures(FeatureList_t& features) const {
    CollectValues(
        m_Selecting, [](NodeBase* n) { return n; }, features);
}

std::string NodeBase::Text(const Description& d, const char* name) {
    const Property* p = d.Find(name);
    // An absent element and an empty one both yield an empty string.
    return p ? p->value : std::string();
}

// A reference with an empty name is not recorded, so Link never looks it up. A pointer to the
// reference is stored, which is why it must live as long as the node.
void NodeBase::AddRef(NodeRef& ref, bool dependency) {
    if (ref.IsSet()) {
        m_Edges.push_back(Edge{&ref, dependency});
    }
}

void NodeBase::ReadRefElement(const Description& d, const char* name, NodeRef& out) {
    if (const Property* p = d.Find(name)) {
        out.name = p->value;
        AddRef(out);
    }
}

// For "Min" both pMin and Min are read. When both are present Evaluate uses the reference. A
// literal that fails to parse warns and stays empty, so Evaluate falls back.
void NodeBase::ReadIntElement(const Description& d, const char* name, ValueOrRef<int64_t>& out) {
    ReadRefElement(d, (std::string("p") + name).c_str(), out.ref);
    if (const Property* p = d.Find(name)) {
        out.literal = ParseInteger(p->value);
        if (!out.literal) {
            m_Map.AddLoadWarning(m_sName + ": " + name + " is not an integer: " + p->value);
        }
    }
}

void NodeBase::ReadFloatElement(const Description& d, const char* name, ValueOrRef<double>& out) {
    ReadRefElement(d, (std::string("p") + name).c_str(), out.ref);
    if (const Property* p = d.Find(name)) {
        out.literal = ParseFloat(p->value);
        if (!out.literal) {
            m_Map.AddLoadWarning(m_sName + ": " + name + " is not a number: " + p->value);
        }
    }
}

// A set reference always wins over the literal, and one that is unbound raises through Get instead
// of falling back.
int64_t NodeBase::Evaluate(const ValueOrRef<int64_t>& v, int64_t fallback, bool ignoreCache) {
    if (v.ref.IsSet()) {
        return v.ref.Get(*this).ReadInt(ignoreCache);
    }
    return v.literal.value_or(fallback);
}

double NodeBase::Evaluate(const ValueOrRef<double>& v, double fallback, bool ignoreCache) {
    if (v.ref.IsSet()) {
        return v.ref.Get(*this).ReadFloat(ignoreCache);
    }
    return v.literal.value_or(fallback);
}

// Must run after every node of the file exists, because references may name elements that appear
// later. Unknown names leave the node null.
void NodeBase::Link() {
    for (Edge& e : m_Edges) {
        e.ref->node = m_Map.FindNode(e.ref->name);
    }
}

gcstring NodeBase::GetName(bool fullQualified) const {
    if (!fullQualified) {
        return m_sName;
    }
    return (m_eNameSpace == Standard ? "Std::" : "Cust::") + m_sName;
}

gcstring NodeBase::GetDisplayName() const {
    return m_sDisplayName.empty() ? m_sName : m_sDisplayName;
}

// Edges are searched in registration order. The pIsX edges are skipped by name, so an edge naming
// the same node as one of them is skipped too. The Property guard turns a cycle of caching lookups
// into an exception.
ECachingMode NodeBase::GetCachingMode() const {
    // A node built on others caches as the first node its value comes from.
    for (const Edge& e : m_Edges) {
        if (e.dependency && e.ref->node && e.ref->name != m_pIsImplemented.name &&
            e.ref->name != m_pIsAvailable.name && e.ref->name != m_pIsLocked.name) {
            EvalGuard guard(*this, EvalGuard::Property);
            return e.ref->node->GetCachingMode();
        }
    }
    return NoCache;
}

// Includes the pIsImplemented, pIsAvailable and pIsLocked targets; invalidators, selected nodes
// and the alias are not children.
void NodeBase::GetChildren(NodeList_t& children) const {
    children.clear();
    for (const Edge& e : m_Edges) {
        if (e.dependency && e.ref->node) {
            children.push_back(e.ref->node);
        }
    }
}

void NodeBase::InvalidateNode() {
    m_Map.InvalidateFrom(*this);
}

// The order sets precedence: not implemented beats not available, which beats locking. Locking
// turns RW into RO and WO into NA, and the imposed mode is combined last. For example, RW that is
// locked becomes RO, and with ImposedAccessMode WO it becomes NA.
EAccessMode NodeBase::GetAccessMode() const {
    EvalGuard guard(*this, EvalGuard::Access);
    if (m_pIsImplemented.IsSet() && m_pIsImplemented.Get(*this).ReadInt() == 0) {
        return NI;
    }
    if (m_pIsAvailable.IsSet() && m_pIsAvailable.Get(*this).ReadInt() == 0) {
        return NA;
    }
    EAccessMode mode = BaseAccessMode();
    if ((mode == RW || mode == WO) && m_pIsLocked.IsSet() &&
        m_pIsLocked.Get(*this).ReadInt() != 0) {
        mode = mode == RW ? RO : NA;
    }
    if (m_eImposed) {
        mode = CombineAccess(mode, *m_eImposed);
    }
    return mode;
}

void NodeBase::RequireReadable() const {
    const EAccessMode mode = GetAccessMode();
    if (mode != RO && mode != RW) {
        GENICAM_RAISE(AccessException, "Node '%.100s' is not readable (access mode %s)",
                      m_sName.c_str(), AccessModeName(mode));
    }
}

void NodeBase::RequireWritable() const {
    const EAccessMode mode = GetAccessMode();
    if (mode != WO && mode != RW) {
        GENICAM_RAISE(AccessException, "Node '%.100s' is not writable (access mode %s)",
                      m_sName.c_str(), AccessModeName(mode));
    }
}

void NodeBase::RaiseNoNumber() const {
    GENICAM_RAISE(LogicalErrorException, "Node '%.100s' (%.50s) has no numeric value",
                  m_sName.c_str(), m_sType.c_str());
}

// The Value guard makes a node whose value reads itself raise. A float below an integer read is
// converted by SaturatingToInt64.
int64_t NodeBase::ReadInt(bool ignoreCache) {
    EvalGuard guard(*this, EvalGuard::Value);
    switch (NumericKind()) {
        case Numeric::Integer:
            return DoGetInt(ignoreCache);
        case Numeric::Float:
            return SaturatingToInt64(DoGetFloat(ignoreCache));
        default:
            RaiseNoNumber();
    }
}

double NodeBase::ReadFloat(bool ignoreCache) {
    EvalGuard guard(*this, EvalGuard::Value);
    switch (NumericKind()) {
        case Numeric::Integer:
            return static_cast<double>(DoGetInt(ignoreCache));
        case Numeric::Float:
            return DoGetFloat(ignoreCache);
        default:
            RaiseNoNumber();
    }
}

// The Write guard is separate from Value, so writing may read the node's own current value without
// being taken for a cycle.
void NodeBase::WriteInt(int64_t value, bool verify) {
    EvalGuard guard(*this, EvalGuard::Write);
    switch (NumericKind()) {
        case Numeric::Integer:
            return DoSetInt(value, verify);
        case Numeric::Float:
            return DoSetFloat(static_cast<double>(value), verify);
        default:
            RaiseNoNumber();
    }
}

void NodeBase::WriteFloat(double value, bool verify) {
    EvalGuard guard(*this, EvalGuard::Write);
    switch (NumericKind()) {
        // Integers below a float node take the nearest integer.
        case Numeric::Integer:
            // nearbyint follows the current rounding mode; with the default round-to-nearest-even,
            // 2.5 becomes 2.
            return DoSetInt(SaturatingToInt64(std::nearbyint(value)), verify);
        case Numeric::Float:
            return DoSetFloat(value, verify);
        default:
            RaiseNoNumber();
    }
}

// The Value property is delegated to ReadInt and its Value guard. Every other property runs under
// a Property guard, and float properties saturate.
int64_t NodeBase::ReadIntProperty(VarProperty property) {
    if (property == VarProperty::Value) {
        return ReadInt();
    }
    EvalGuard guard(*this, EvalGuard::Property);
    if (NumericKind() == Numeric::Float) {
        return SaturatingToInt64(DoGetFloatProperty(property));
    }
    return DoGetIntProperty(property);
}

double NodeBase::ReadFloatProperty(VarProperty property) {
    if (property == VarProperty::Value) {
        return ReadFloat();
    }
    EvalGuard guard(*this, EvalGuard::Property);
    if (NumericKind() == Numeric::Integer) {
        return static_cast<double>(DoGetIntProperty(property));
    }
    return DoGetFloatProperty(property);
}

// Defaults for node types without a number; RaiseNoNumber never returns, so no return value is
// needed.
int64_t NodeBase::DoGetInt(bool) {
    RaiseNoNumber();
}
double NodeBase::DoGetFloat(bool) {
    RaiseNoNumber();
}
void NodeBase::DoSetInt(int64_t, bool) {
    RaiseNoNumber();
}
void NodeBase::DoSetFloat(double, bool) {
    RaiseNoNumber();
}
int64_t NodeBase::DoGetIntProperty(VarProperty) {
    RaiseNoNumber();
}
double NodeBase::DoGetFloatProperty(VarProperty) {
    RaiseNoNumber();
}

// The map walks upward from here through dependents and drops the caches of nodes that name any of
// them in pInvalidator.
void NodeBase::NotifyChanged() {
    m_Map.OnNodeChanged(*this);
}

}  // namespace GenApi
