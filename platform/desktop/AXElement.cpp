/*
 * Reads attributes of other programs' interface elements as plain typed values and searches their
 * trees. The typed readers share one template, which turns a null element, a missing attribute and
 * a value of another type into the same empty answer. The searches build on those readers, so an
 * element that gives no children simply ends its branch. Nothing is cached: each read asks the
 * element again.
 */
#include "AXElement.h"

#include <QQueue>
#include <QStringList>

namespace qb {
namespace {

// The type must match exactly and nothing is converted: a number held in an attribute is no value
// when asked for as a QString.
template<typename T> std::optional<T> attribute(const AXElementRef &element, const QString &name)
{
    if (!element)
        return std::nullopt;
    const std::optional<AXAttributeValue> value = element->copyAttributeValue(name);
    if (!value || !std::holds_alternative<T>(*value))
        return std::nullopt;
    return std::get<T>(*value);
}

} // namespace

std::optional<QString> axString(const AXElementRef &element, const QString &name)
{
    return attribute<QString>(element, name);
}

std::optional<AXElementRef> axElement(const AXElementRef &element, const QString &name)
{
    return attribute<AXElementRef>(element, name);
}

QList<AXElementRef> axElements(const AXElementRef &element, const QString &name)
{
    return attribute<QList<AXElementRef>>(element, name).value_or(QList<AXElementRef>{});
}

std::optional<bool> axBool(const AXElementRef &element, const QString &name)
{
    return attribute<bool>(element, name);
}

std::optional<std::variant<QPointF, QSizeF>> axValue(const AXElementRef &element, const QString &name, AXValueType type)
{
    if (type == AXValueType::point) {
        if (auto point = attribute<QPointF>(element, name))
            return *point;
    } else if (auto size = attribute<QSizeF>(element, name)) {
        return *size;
    }
    return std::nullopt;
}

std::optional<QPointF> axPosition(const AXElementRef &element)
{
    return attribute<QPointF>(element, ax::position);
}

std::optional<QSizeF> axSize(const AXElementRef &element)
{
    return attribute<QSizeF>(element, ax::size);
}

std::optional<QRectF> axFrame(const AXElementRef &element)
{
    if (const std::optional<QRectF> frame = attribute<QRectF>(element, ax::frame))
        return frame;
    const std::optional<QPointF> position = axPosition(element);
    // Size is asked for only once a position is there, which saves a call that may block. A size
    // therefore implies a position, so the test below covers both.
    const std::optional<QSizeF> size = position ? axSize(element) : std::nullopt;
    if (!size)
        return std::nullopt;
    return QRectF(*position, *size);
}

bool axEqual(const AXElementRef &a, const AXElementRef &b)
{
    return a && b && a->isEqual(*b);
}

namespace {

// Breadth-first search that keeps each waiting element with its depth, the root being 0. With a
// limit of 3 and a root of five children, it looks at the root and the first two children, then
// gives up with null.
AXElementRef findBelow(const AXElementRef &root, const std::function<bool(const AXElementRef &)> &match, int maxDepth,
                       int limit, bool passCrowded)
{
    QQueue<std::pair<AXElementRef, int>> queue;
    if (root)
        queue.enqueue({root, 0});
    // The limit counts elements taken from the queue, not those put in. It also ends the search
    // should a program's tree lead back into itself.
    for (int looked = 0; !queue.isEmpty() && looked < limit; ++looked) {
        const auto [element, depth] = queue.dequeue();
        if (match(element))
            return element;
        // The depth is tested first, so elements at the deepest level are not asked for their role
        // name or children. Matching has already happened, so a crowded element can itself be the
        // result.
        if (depth < maxDepth && !(passCrowded && axIsCrowded(element)))
            for (const AXElementRef &child : axElements(element, ax::children))
                queue.enqueue({child, depth + 1});
    }
    return nullptr;
}

} // namespace

AXElementRef axFind(const AXElementRef &root, const std::function<bool(const AXElementRef &)> &match, int maxDepth,
                    int limit)
{
    return findBelow(root, match, maxDepth, limit, false);
}

bool axIsCrowded(const AXElementRef &element)
{
    static const QStringList crowded{
        QStringLiteral("table"), QStringLiteral("tree table"), QStringLiteral("tree"),
        QStringLiteral("list"), QStringLiteral("list box"), QStringLiteral("layered pane"),
        QStringLiteral("menu bar"), QStringLiteral("menu"),
    };
    // Names are compared exactly, case included. An element without a role name yields an empty
    // string, which is not in the list, so it is searched like any other.
    return crowded.contains(axString(element, ax::roleName).value_or(QString()));
}

AXElementRef axFindControl(const AXElementRef &root, const std::function<bool(const AXElementRef &)> &match,
                           int maxDepth, int limit)
{
    return findBelow(root, match, maxDepth, limit, true);
}

} // namespace qb
