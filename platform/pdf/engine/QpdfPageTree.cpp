#include "QpdfPageTree.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qb {
namespace {

bool isPagesNode(QPDFObjectHandle node)
{
    return node.isDictionary() && node.hasKey("/Kids");
}

// What a node stands for, every shared node counted once per reference; counts stop just past
// the limit so that exponential trees cannot overflow them.
struct Extent {
    qint64 pages = 0;
    qint64 nodes = 1;
    int height = 1;
};

class TreeMeasure
{
public:
    TreeMeasure(int maxDepth, qint64 maxPages)
        : m_maxDepth(maxDepth)
        , m_cap(maxPages + 1)
    { }

    // Nothing when the tree loops or nests too deeply; recursion stops at the depth limit.
    std::optional<Extent> measure(QPDFObjectHandle node, int depth)
    {
        if (depth > m_maxDepth)
            return std::nullopt;
        const bool indirect = node.isIndirect();
        const QPDFObjGen id = node.getObjGen();
        if (indirect) {
            if (m_open.count(id))
                return std::nullopt; // a loop
            if (const auto known = m_done.find(id); known != m_done.end()) {
                shared = true;
                if (depth + known->second.height - 1 > m_maxDepth)
                    return std::nullopt;
                return known->second;
            }
            m_open.insert(id);
        }
        Extent extent;
        QPDFObjectHandle kids = node.getKey("/Kids");
        const int count = kids.isArray() ? kids.getArrayNItems() : 0;
        for (int i = 0; i < count; ++i) {
            QPDFObjectHandle kid = kids.getArrayItem(i);
            if (!isPagesNode(kid)) {
                extent.pages = std::min(m_cap, extent.pages + 1);
                continue;
            }
            const auto below = measure(kid, depth + 1);
            if (!below)
                return std::nullopt;
            extent.pages = std::min(m_cap, extent.pages + below->pages);
            extent.nodes = std::min(m_cap, extent.nodes + below->nodes);
            extent.height = std::max(extent.height, below->height + 1);
        }
        if (indirect) {
            m_open.erase(id);
            m_done.emplace(id, extent);
        }
        return extent;
    }

    bool shared = false;

private:
    const int m_maxDepth;
    const qint64 m_cap;
    std::set<QPDFObjGen> m_open;
    std::map<QPDFObjGen, Extent> m_done;
};

// A copy of the /Pages node with a kids list of its own, under `parent`.
QPDFObjectHandle copyOfNode(QPDF &qpdf, QPDFObjectHandle node, QPDFObjectHandle parent)
{
    QPDFObjectHandle copy = node.shallowCopy();
    copy.replaceKey("/Kids", QPDFObjectHandle::newArray(node.getKey("/Kids").getArrayAsVector()));
    copy.replaceKey("/Parent", parent);
    return qpdf.makeIndirectObject(copy);
}

// Gives every reference to a /Pages node after the first a copy of its own.
void spread(QPDF &qpdf, QPDFObjectHandle root)
{
    std::set<QPDFObjGen> placed{root.getObjGen()};
    std::vector<QPDFObjectHandle> stack{root};
    while (!stack.empty()) {
        QPDFObjectHandle node = stack.back();
        stack.pop_back();
        QPDFObjectHandle kids = node.getKey("/Kids");
        const int count = kids.isArray() ? kids.getArrayNItems() : 0;
        for (int i = 0; i < count; ++i) {
            QPDFObjectHandle kid = kids.getArrayItem(i);
            if (!isPagesNode(kid))
                continue;
            // A node written in place may be shared by the copies of its parent.
            if (!kid.isIndirect() || !placed.insert(kid.getObjGen()).second) {
                kid = copyOfNode(qpdf, kid, node);
                kids.setArrayItem(i, kid);
                placed.insert(kid.getObjGen());
            }
            stack.push_back(kid);
        }
    }
}

} // namespace

bool spreadPageTree(QPDF &qpdf, int maxDepth, qint64 maxPages)
{
    QPDFObjectHandle root = qpdf.getRoot().getKey("/Pages");
    if (!root.isDictionary())
        return true; // qpdf says what is wrong
    TreeMeasure measure(maxDepth, maxPages);
    const auto extent = measure.measure(root, 1);
    if (!extent)
        return false;
    if (!measure.shared)
        return true;
    if (extent->pages > maxPages || extent->nodes > maxPages)
        return false;
    spread(qpdf, root);
    return true;
}

} // namespace qb
