#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

namespace qb {

class AXElement;
using AXElementRef = std::shared_ptr<const AXElement>;

// A value an interface element's attribute can hold.
using AXAttributeValue = std::variant<QString, double, bool, AXElementRef, QList<AXElementRef>, QPointF, QSizeF>;

enum class AXValueType { point = 1, size = 2 };

// One interface element of another program: attributes by name.
class AXElement
{
public:
    virtual ~AXElement() = default;
    // No value when the attribute is missing or the program does not answer.
    virtual std::optional<AXAttributeValue> copyAttributeValue(const QString &attribute) const = 0;
};

// Read one attribute as a plain value; no value (or an empty list) on any failure or when
// the attribute holds another type.
std::optional<QString> axString(const AXElementRef &element, const QString &attribute);
std::optional<AXElementRef> axElement(const AXElementRef &element, const QString &attribute);
QList<AXElementRef> axElements(const AXElementRef &element, const QString &attribute);
std::optional<std::variant<QPointF, QSizeF>> axValue(const AXElementRef &element, const QString &attribute,
                                                     AXValueType type);
std::optional<QPointF> axPosition(const AXElementRef &element);
std::optional<QSizeF> axSize(const AXElementRef &element);

} // namespace qb
